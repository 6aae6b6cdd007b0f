#include "drives/drive_json.h"

namespace qv {

Json drive_info_json(const DriveInfo& drive) {
  return Json{{"id", drive.id}, {"root", drive.root}, {"label", drive.label}, {"kind", drive.kind}};
}

Json drive_location_json(const DriveLocation& location) {
  return Json{{"drive", location.drive}, {"path", location.path}};
}

}  // namespace qv
