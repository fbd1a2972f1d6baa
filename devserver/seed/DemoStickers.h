#pragma once

namespace ovix {

class Database;
class ObjectStore;

// Two sticker packs of our own drawing: "澜歌小兔", which every demo person has, and "圆圆脸", which is only
// in the shop, so subscribing can be tried out.
void seedDemoStickers(Database &db, ObjectStore &objects);

} // namespace ovix
