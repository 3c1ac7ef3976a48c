/*
 * Checks in process, with no socket or browser, how the host validates and converts what it is
 * given: request and configuration text, host strings, and JSON to VARIANT and back. The parsers
 * report a refusal through a result that tests false, so a bad input needs no exception handling
 * here. The VARIANT tests own the values they make and release them with VariantClear.
 */
#include "host_config.h"
#include "message_codec.h"
#include "script_values.h"
#include "server.h"

#include <gtest/gtest.h>

namespace webhost {
namespace {

TEST(MessageCodec, WellFormedRequestsDecode) {
  auto r = DecodeRequest(R"({"id":3,"op":"call","handle":2,"method":"VM_CheckOcx","args":[1,"a",[true]]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->op, Request::Op::kCall);
  EXPECT_EQ(r->handle, 2);
  EXPECT_EQ(r->method, "VM_CheckOcx");
  EXPECT_EQ(r->args.size(), 3u);
  // A call may name its member by dispid instead of by method, and negative ids are valid. A call
  // with neither is refused in the next test.
  r = DecodeRequest(R"({"id":4,"op":"call","handle":2,"dispid":-552})");
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->dispid, -552);
  r = DecodeRequest(R"({"id":5,"op":"resize","handle":1,"width":10,"height":20})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->height, 20);
}

TEST(MessageCodec, MalformedRequestsAreRefused) {
  // The limits shown here: an id of -1 or 1.5, a handle of 0, a width of 0 and an empty progId all
  // fail, and a dispid of 1e20 must be refused rather than narrowed.
  for (const char* text :
       {"", "null", "[]", "{", R"({"op":"create","progId":"x"})", R"({"id":-1,"op":"create","progId":"x"})",
        R"({"id":1,"op":"create"})", R"({"id":1,"op":"create","progId":""})",
        R"({"id":1,"op":"call","handle":1})", R"({"id":1,"op":"call","handle":0,"method":"a"})",
        R"({"id":1,"op":"call","handle":1,"method":"a","args":{}})",
        R"({"id":1,"op":"call","handle":1,"dispid":1e20})", R"({"id":1,"op":"resize","handle":1,"width":0,"height":5})",
        R"({"id":1,"op":"explode","handle":1})", R"({"id":1.5,"op":"release","handle":1})"})
    EXPECT_FALSE(DecodeRequest(text)) << text;
}

TEST(HostConfig, ParsesAndRefuses) {
  std::string error;
  auto c = ParseHostConfig(R"({"port":8731,"origins":["http://a"],"progIds":["X.Y.1"],"window":{"width":300}})", &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->port, 8731);
  EXPECT_EQ(c->progIds[0], L"X.Y.1");
  EXPECT_EQ(c->windowWidth, 300);
  // The input gives only a width, so 600 is the default height, kept when the window object is
  // partial.
  EXPECT_EQ(c->windowHeight, 600);
  for (const char* bad : {"[]", R"({"port":70000})", R"({"origins":"a"})", R"({"progIds":[1]})",
                          R"({"window":{"width":0}})", R"({"maxMessageBytes":1})"})
    EXPECT_FALSE(ParseHostConfig(bad, &error)) << bad;
}

TEST(LoopbackHost, OnlyThisMachine) {
  for (const char* ok : {"127.0.0.1", "127.0.0.1:80", "localhost:8731", "LOCALHOST", "[::1]:9"})
    EXPECT_TRUE(IsLoopbackHost(ok)) << ok;
  // The whole string must match: a prefix test would let 127.0.0.1.evil.example through. A colon
  // must be followed by a numeric port.
  for (const char* bad : {"", "evil.example", "127.0.0.1.evil.example", "127.0.0.2:80",
                          "localhost:80x", "[::1]x", "localhost:"})
    EXPECT_FALSE(IsLoopbackHost(bad)) << bad;
}

TEST(ScriptValues, ArraysBecomeScriptArraysWithUnreadableHoles) {
  VARIANT v;
  ASSERT_TRUE(ToVariant(nlohmann::json::array({"a", nullptr, 3}), &v));
  ASSERT_EQ(v.vt, VT_DISPATCH);
  // Reads a property by name as a script engine does, lookup then get. A failure at either step is
  // returned, so callers needn't know which one refused.
  auto read = [&](const wchar_t* name, VARIANT* out) {
    DISPID id;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = v.pdispVal->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return v.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  };
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(read(L"0", &out), S_OK);
  EXPECT_STREQ(out.bstrVal, L"a");
  VariantClear(&out);
  // The null leaves a hole: index 1 can't be read, yet length still counts it and gives 3.
  EXPECT_TRUE(FAILED(read(L"1", &out)));
  EXPECT_EQ(read(L"2", &out), S_OK);
  EXPECT_EQ(out.lVal, 3);
  EXPECT_TRUE(FAILED(read(L"3", &out)));
  EXPECT_TRUE(FAILED(read(L"01", &out)));
  EXPECT_EQ(read(L"length", &out), S_OK);
  EXPECT_EQ(out.lVal, 3);
  VariantClear(&v);
  EXPECT_FALSE(ToVariant(nlohmann::json::object(), &v));
}

TEST(ScriptValues, ResultsComeBackAsJson) {
  VARIANT b;
  VariantInit(&b);
  b.vt = VT_BOOL;
  b.boolVal = VARIANT_TRUE;
  EXPECT_EQ(FromVariant(b), true);
  VARIANT a;
  VariantInit(&a);
  a.vt = VT_ARRAY | VT_VARIANT;
  a.parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT s;
  VariantInit(&s);
  s.vt = VT_BSTR;
  s.bstrVal = SysAllocString(L"扫描");
  LONG i = 0;
  // SafeArrayPutElement stores a copy, string included, so s must still be cleared and the array
  // stays valid afterwards.
  SafeArrayPutElement(a.parray, &i, &s);
  VariantClear(&s);
  EXPECT_EQ(FromVariant(a), nlohmann::json::array({"扫描"}));
  VariantClear(&a);
  VARIANT empty;
  VariantInit(&empty);
  EXPECT_TRUE(FromVariant(empty).is_null());
}

}  // namespace
}  // namespace webhost
