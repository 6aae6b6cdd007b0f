// The JSON forms of drives and locations, keys in the order the page reads them. A drive's `mount` is its
// identity, which the page sends back with the locations it names on that drive.
#pragma once

#include "common/json.h"
#include "drives/drive_table.h"

namespace qv {

Json drive_info_json(const DriveInfo& drive);
Json drive_location_json(const DriveLocation& location);

}  // namespace qv
