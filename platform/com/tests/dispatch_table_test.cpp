#include <w32/com.h>

#include <gtest/gtest.h>

namespace {

W32_DEFINE_GUID(IID_Probe, 0x11111111, 0x2222, 0x3333, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB);

const w32::DispatchTable& Table() {
  static const w32::DispatchTable table(
      IID_Probe, L"_DProbe",
      {{1, L"Add", VT_I4, {VT_I4, VT_I4}, {L"a", L"b"}, L"method Add"},
       {2, L"Flag", VT_BOOL, {}, {}, L"method Flag"},
       {3, L"Take", VT_EMPTY, {VT_BSTR, VT_DISPATCH}, {}, L"method Take"}});
  return table;
}

HRESULT Call(const w32::DispatchEntry& e, VARIANT* args, VARIANT* result) {
  if (e.id == 1) {
    result->vt = VT_I4;
    result->lVal = args[0].lVal * 10 + args[1].lVal;
  } else if (e.id == 2) {
    result->vt = VT_BOOL;
    result->boolVal = VARIANT_TRUE;
  } else {
    EXPECT_EQ(args[0].vt, VT_BSTR);
    EXPECT_EQ(args[1].vt, VT_DISPATCH);
  }
  return S_OK;
}

VARIANT Long(LONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_I4;
  x.lVal = v;
  return x;
}

TEST(DispatchTable, NamesAnswerWithoutCaseAndWithParameterIds) {
  const wchar_t* names[] = {L"add", L"B"};
  DISPID ids[2];
  EXPECT_EQ(Table().GetIDsOfNames(const_cast<LPOLESTR*>(names), 2, ids), S_OK);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], 1);
  const wchar_t* unknown[] = {L"Nope"};
  EXPECT_EQ(Table().GetIDsOfNames(const_cast<LPOLESTR*>(unknown), 1, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST(DispatchTable, ArgumentsArePositionalCountedAndCoerced) {
  VARIANT args[2];  // reverse order: args[1] is the first argument
  VariantInit(&args[0]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(L"7");
  args[1] = Long(3);
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Table().Invoke(1, DISPATCH_METHOD, &params, &result, nullptr, Call), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 37);

  UINT argError = 99;
  SysReAllocString(&args[0].bstrVal, L"seven");
  EXPECT_EQ(Table().Invoke(1, DISPATCH_METHOD, &params, &result, &argError, Call),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);
  VariantClear(&args[0]);

  DISPPARAMS one{&args[1], nullptr, 1, 0};
  EXPECT_EQ(Table().Invoke(1, DISPATCH_METHOD, &one, &result, nullptr, Call), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Table().Invoke(2, DISPATCH_METHOD, &one, &result, nullptr, Call), DISP_E_BADPARAMCOUNT);
  DISPID named = 0;
  DISPPARAMS withName{&args[1], &named, 1, 1};
  EXPECT_EQ(Table().Invoke(2, DISPATCH_METHOD, &withName, &result, nullptr, Call), DISP_E_NONAMEDARGS);
  EXPECT_EQ(Table().Invoke(9, DISPATCH_METHOD, nullptr, &result, nullptr, Call), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Table().Invoke(2, DISPATCH_METHOD, nullptr, &result, nullptr, Call), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, -1);

  // an interface slot takes null for an empty value, and refuses a number
  VARIANT take[2];
  VariantInit(&take[0]);
  take[1] = Long(5);
  DISPPARAMS takeParams{take, nullptr, 2, 0};
  EXPECT_EQ(Table().Invoke(3, DISPATCH_METHOD, &takeParams, nullptr, nullptr, Call), S_OK);
  take[0] = Long(1);
  EXPECT_EQ(Table().Invoke(3, DISPATCH_METHOD, &takeParams, nullptr, &argError, Call),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argError, 0u);
}

TEST(DispatchTable, TypeInfoDescribesEveryMember) {
  ITypeInfo* info = Table().NewTypeInfo();
  ASSERT_NE(info, nullptr);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 3);
  EXPECT_TRUE(IsEqualIID(attr->guid, IID_Probe));
  info->ReleaseTypeAttr(attr);
  FUNCDESC* f = nullptr;
  ASSERT_EQ(info->GetFuncDesc(0, &f), S_OK);
  EXPECT_EQ(f->memid, 1);
  EXPECT_EQ(f->cParams, 2);
  EXPECT_EQ(f->lprgelemdescParam[1].tdesc.vt, VT_I4);
  EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_I4);
  info->ReleaseFuncDesc(f);
  ASSERT_EQ(info->GetFuncDesc(2, &f), S_OK);
  EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_VOID);
  info->ReleaseFuncDesc(f);
  EXPECT_EQ(info->GetFuncDesc(3, &f), TYPE_E_ELEMENTNOTFOUND);
  BSTR names[3] = {};
  UINT count = 0;
  EXPECT_EQ(info->GetNames(1, names, 3, &count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_STREQ(names[0], L"Add");
  for (UINT i = 0; i < count; ++i) SysFreeString(names[i]);
  BSTR doc = nullptr;
  EXPECT_EQ(info->GetDocumentation(2, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(doc, L"method Flag");
  SysFreeString(doc);
  info->Release();
}

}  // namespace
