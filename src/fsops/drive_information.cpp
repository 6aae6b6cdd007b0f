#include "fsops/drive_information.h"

#include "base/utf8.h"
#include "drives/drive_error.h"
#include "drives/drive_json.h"
#include "drives/drives.h"

namespace qv {
namespace {

Json home_location(DriveTable& drives, Platform& platform) {
  const auto home = platform.home_folder();
  if (!home) return nullptr;
  try {
    return drive_location_json(locate_abs_path(drives, platform, *home));
  } catch (const DriveError&) {
    return nullptr;  // a home on no drive is reported as none
  }
}

// USERNAME, then USER; a variable that is set but empty ends the search.
std::string user_name(Platform& platform) {
  for (const char* name : {"USERNAME", "USER"}) {
    const auto value = platform.env(name);
    if (value && dorvex::is_valid_utf8(*value)) return *value;
  }
  return "";
}

}  // namespace

Json fs_info_blocking(DriveTable& drives, Platform& platform) {
  Json listed = Json::array();
  for (const DriveInfo& drive : enumerate_drives(drives, platform)) listed.push_back(drive_info_json(drive));
  Json info = Json::object();
  info["platform"] = "linux";
  info["drives"] = std::move(listed);
  info["home"] = home_location(drives, platform);
  info["user"] = user_name(platform);
  info["sep"] = "/";
  info["version"] = kVersion;
  return info;
}

}  // namespace qv
