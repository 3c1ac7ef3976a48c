/*
 * Serves the page's upload and download calls from the shared picture records and theApp.
 * ReturnFileInfo joins the list entries with the ids from the last upload, then stores the entries
 * and a parallel list of local paths. ReturnFileType reads those two stored lists, so it has to be
 * called after ReturnFileInfo. ShowDownloadPic needs the local names that the download worker
 * leaves in theApp.downloadItems, and hands each renamed file to the dialog.
 */
#include "transfer_methods.h"

#include "file_helpers.h"
#include "file_transfer.h"
#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"
#include "picture_reports.h"
#include "scanner_log.h"
#include "script_arrays.h"

#include <w32/path.h>

#include <cstdio>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

// The record path behind each entry of the file-info list, in its order;
// empty for an entry without one ("SERVER NULL").
std::vector<std::wstring> g_fileInfoPaths;

std::wstring BaseOf(const std::wstring& path) {
  size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Keeps the order of the picture list. Records without a local path are dropped before keep is
// asked.
std::vector<std::wstring> PathsWhere(bool (*keep)(const PictureRecord&)) {
  std::vector<std::wstring> paths;
  for (const auto& r : Pictures().pictures)
    if (!r.path.empty() && keep(r)) paths.push_back(r.path);
  return paths;
}

bool IsNew(const PictureRecord& r) { return r.state == kNewPicture || r.state == kReplacingCapture; }
bool IsKept(const PictureRecord& r) { return r.state == kServerKept || r.state == kServerRebound; }

// The files behind the deleted and replaced entries, in the order their
// builders list them.
std::vector<std::wstring> DeletedPaths() {
  std::vector<std::wstring> paths;
  for (const auto& d : Pictures().deleted) paths.push_back(d.path);
  return paths;
}

std::vector<std::wstring> ReplacedPaths() {
  std::vector<std::wstring> paths;
  const auto& deleted = Pictures().deleted;
  for (const auto& p : Pictures().replaced) {
    // A file that is also in the deleted list is left out here, so its path is not listed twice.
    bool alsoDeleted = false;
    for (const auto& d : deleted) alsoDeleted = alsoDeleted || d.path == p.path;
    if (alsoDeleted || p.path.empty()) continue;
    if (p.state != kBeforeReplacement && p.state != kBeforeRebinding) continue;
    paths.push_back(p.path);
  }
  return paths;
}

}  // namespace

LONG SetUploadParam(IDispatch* array, LONG count) {
  VLOG("enter VM_SetUploadParam");
  // Elements that cannot be read are skipped, so later ones move up; a count of 0 just empties the
  // list.
  theApp.m_uploadParam.clear();
  for (LONG i = 0; i < count; ++i) {
    std::wstring text;
    if (GetScriptArrayElement(array, i, &text)) theApp.m_uploadParam.push_back(text);
  }
  VLOG("leave VM_SetUploadParam");
  return 0;
}

LONG UploadPicMulti() {
  VLOG("enter VM_UploadPic_Multi");
  int result = upload_multi(PathsWhere([](const PictureRecord&) { return true; }));
  VLOG("upload_multi result is %d", result);
  return result;
}

std::vector<std::wstring> NewPicturePaths() { return PathsWhere(&IsNew); }

std::vector<std::wstring> ReturnFileInfo() {
  VLOG("enter VM_ReturnFileInfo");
  auto& lists = Pictures();
  BuildNewEntries();
  std::vector<std::wstring> info = lists.newEntries;
  // paths runs parallel to info from here on: whatever is appended to one is matched in the other,
  // in the same order.
  std::vector<std::wstring> paths = PathsWhere(&IsNew);
  std::vector<std::wstring> kept, deleted, replaced;
  BuildKeptEntries(&kept);
  BuildDeletedEntries(&deleted);
  BuildReplacedEntries(&replaced);
  auto pairs = NewFileIdInfo();
  // Files were sent but no name and id pairs came back, so one marker entry replaces the whole
  // list.
  if (pairs.empty() && theApp.uploadHadFiles == 1) {
    VLOG("m_newFileIdInfo.size() is 0");
    info = {L"SERVER NULL"};
    paths = {L""};
  } else {
    // Each server name goes to the one new entry whose file has exactly that
    // base name, and each entry takes one id.
    std::vector<bool> taken(info.size(), false);
    for (const auto& [name, id] : pairs) {
      for (size_t i = 0; i < info.size(); ++i) {
        // An entry already taken is passed over, so a second pair with the same name goes to the
        // next entry with that base name.
        if (taken[i] || BaseOf(paths[i]) != name) continue;
        VLOG("上传后获取的文件名是:%s", ToAnsi(name).c_str());
        VLOG("本地保存的文件名是:%s", ToAnsi(info[i]).c_str());
        // The id goes in before the last star: a*b*1 with id 77 becomes a*b|~|77*1. An entry
        // without a star gets no id but still counts as taken.
        size_t star = info[i].rfind(L'*');
        if (star != std::wstring::npos) {
          VLOG("pos:%d", static_cast<int>(star));
          info[i] = info[i].substr(0, star) + L"|~|" + id + info[i].substr(star);
          VLOG("组合新增加文件(1、4):%s", ToAnsi(info[i]).c_str());
        }
        taken[i] = true;
        break;
      }
    }
    for (const auto& e : kept) VLOG("添加未删除的旧文件(0、6):%s", ToAnsi(e).c_str());
    info.insert(info.end(), kept.begin(), kept.end());
    auto keptPaths = PathsWhere(&IsKept);
    paths.insert(paths.end(), keptPaths.begin(), keptPaths.end());
    // Without this flag the page is told only of new and kept files, not of deleted or replaced
    // ones.
    if (theApp.bSpecialEditFlag) {
      for (const auto& e : deleted) VLOG("添加删除的旧文件(2):%s", ToAnsi(e).c_str());
      info.insert(info.end(), deleted.begin(), deleted.end());
      auto p = DeletedPaths();
      paths.insert(paths.end(), p.begin(), p.end());
      for (const auto& e : replaced) VLOG("添加替换关系替换图片前的信息(3、5):%s", ToAnsi(e).c_str());
      info.insert(info.end(), replaced.begin(), replaced.end());
      p = ReplacedPaths();
      paths.insert(paths.end(), p.begin(), p.end());
    }
  }
  lists.newEntries = info;
  g_fileInfoPaths = paths;
  // Entries past the known paths get an empty one, and ReturnFileType then falls back on the entry
  // text.
  g_fileInfoPaths.resize(info.size());
  VLOG("leave VM_ReturnFileInfo");
  return info;
}

std::vector<std::wstring> ReturnFileType() {
  VLOG("enter VM_ReturnFileType");
  const auto& info = Pictures().newEntries;
  std::vector<std::wstring> answers;
  for (size_t i = 0; i < info.size(); ++i) {
    const std::wstring& file =
        i < g_fileInfoPaths.size() && !g_fileInfoPaths[i].empty() ? g_fileInfoPaths[i] : info[i];
    size_t dot = file.rfind(L'.');
    // Up to three characters after the last dot decide: x.tiff gives tif and answers 1. SERVER
    // NULL has no dot, so it gives SER and answers 2.
    std::wstring ext = dot == std::wstring::npos ? file.substr(0, 3) : file.substr(dot + 1, 3);
    bool picture = ext == L"jpg" || ext == L"tif" || ext == L"bmp" || ext == L"png";
    VLOG("strFileType is:%s", picture ? "1" : "2");
    answers.push_back(picture ? L"1" : L"2");
  }
  VLOG("leave VM_ReturnFileType");
  return answers;
}

void ClearUnusedDownloads() {
  std::vector<std::wstring> files;
  ListFilesRecursive(L"C:\\VMTempDown\\", &files);
  for (const auto& file : files) {
    // Both names go through ToHostPath so that they are compared in the same form.
    bool used = false;
    for (const auto& r : Pictures().pictures)
      used = used || w32::ToHostPath(r.File()) == w32::ToHostPath(file);
    if (!used) std::remove(w32::ToHostPath(file).c_str());
  }
}

LONG ShowDownloadPic(CMyVideo& dialog) {
  VLOG("enter VM_ShowDownloadPic");
  // The first failure ends the loop; the items before it are already renamed and in the dialog.
  for (auto& item : theApp.downloadItems) {
    std::string local = ToAnsi(item.m_picName);
    char uuid[1024];
    if (MakeUUIDName(local.c_str(), uuid) != 0) {
      VLOG("ERROR_UUIDPATH");
      return -14;
    }
    if (local.empty() ||
        std::rename(w32::ToHostPath(local).c_str(), w32::ToHostPath(std::string(uuid)).c_str()) != 0) {
      VLOG("ERROR_RENAME");
      return -25;
    }
    item.m_UUIDPicName = FromAnsi(uuid);
    VLOG("m_UUIDPicName is %s", uuid);
    dialog.AddDownloadedPicture(item.m_picName, item.type, item.m_UUIDPicName, item.state, item.fileId);
  }
  VLOG("leave VM_ShowDownloadPic");
  return 0;
}

}  // namespace velmora
