#include "mapinfo/MapNames.h"

namespace wad {

MapNames readMapNames(const Resources& /*resources*/, std::span<const OutsidePatch> /*outside*/) { return {}; }

}  // namespace wad
