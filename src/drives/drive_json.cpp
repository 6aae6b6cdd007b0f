/*
 * Turns drives and locations into the JSON objects the page reads. Every name passes through
 * escape_name, while ids, kinds and the drive letter go out as they are.
 */
#include "drives/drive_json.h"

#include "common/name_escape.h"

namespace qv {

Json drive_info_json(const DriveInfo& drive) {
  return Json{{"id", drive.id},
              {"root", escape_name(drive.root)},
              {"label", escape_name(drive.label)},
              {"kind", drive.kind},
              {"mount", escape_name(drive.identity)}};
}

Json drive_location_json(const DriveLocation& location) {
  Json path = Json::array();
  // Each component is escaped on its own, so the path stays an array of names rather than one
  // joined string.
  for (const std::string& component : location.path) path.push_back(escape_name(component));
  return Json{{"drive", location.drive}, {"path", std::move(path)}};
}

}  // namespace qv
