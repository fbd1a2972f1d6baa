/*
 * Draws the sticker pictures as PNGs and inserts two packs with their items into the database.
 * packs() holds the fixed catalogue. seedDemoStickers walks it, writing each pack's row, a
 * 64-pixel logo face and one 120-pixel face per sticker, then subscribes all users to the packs
 * marked everybodyHasIt.
 */
#include "seed/DemoStickers.h"

#include "seed/PngPicture.h"
#include "storage/ObjectStore.h"
#include "store/Database.h"

#include <QList>
#include <QString>

namespace ovix {

namespace {

enum class Face { Smile, Grin, Surprised, Sleepy };

struct Sticker {
    qint64 id;
    const char *name;
    Face face;
    uint32_t color;
};

struct Pack {
    qint64 id;
    const char *name;
    const char *description;
    bool ears;
    bool everybodyHasIt;
    uint32_t logoColor;
    QList<Sticker> stickers;
};

constexpr uint32_t ink = 0x333333ffu;
constexpr uint32_t cheek = 0xff8fa3c0u;

// Shapes are painted in order, and each later fill replaces the pixels under it. So the head
// covers the lower ear dots, and the eyes, cheeks and mouth sit on top of the head.
QByteArray drawFace(Face face, uint32_t color, bool ears, int size = 120)
{
    PngCanvas c(size, size);
    const double mid = size / 2.0;
    const double r = size * 0.38;
    // With ears, the head moves down by 8% of the size (9.6 px at 120) to leave room above it.
    const double cy = ears ? mid + size * 0.08 : mid;
    // Each ear is five overlapping dots stepping up by 4% of the size, placed 45% of the radius
    // either side of the centre.
    if (ears)
        for (double side : {-1.0, 1.0})
            for (int i = 0; i < 5; ++i)
                c.fillCircle(mid + side * r * 0.45, cy - r * 0.8 - i * size * 0.04, size * 0.08, color);
    c.fillCircle(mid, cy, r, color);
    const double eyeY = cy - r * 0.2;
    for (double side : {-1.0, 1.0}) {
        const double eyeX = mid + side * r * 0.4;
        // Sleepy eyes are bars at least 2 px tall: size/40 is 3 at 120 but 1 at 64, so 2 is used
        // there.
        if (face == Face::Sleepy)
            c.fillRect(int(eyeX - r * 0.15), int(eyeY), int(r * 0.3), qMax(2, size / 40), ink);
        else
            c.fillCircle(eyeX, eyeY, r * (face == Face::Surprised ? 0.13 : 0.1), ink);
        c.fillCircle(eyeX + side * r * 0.15, cy + r * 0.2, r * 0.12, cheek);
    }
    switch (face) {
    case Face::Smile:
        c.fillLowerRing(mid, cy + r * 0.1, r * 0.38, r * 0.46, ink);
        break;
    case Face::Grin:
        // An inner radius of 0 turns the lower ring into a filled half disc, an open mouth.
        c.fillLowerRing(mid, cy + r * 0.15, 0, r * 0.45, ink);
        break;
    case Face::Surprised:
        c.fillCircle(mid, cy + r * 0.45, r * 0.16, ink);
        break;
    case Face::Sleepy:
        c.fillCircle(mid, cy + r * 0.45, r * 0.08, ink);
        c.fillCircle(mid + r * 0.75, cy - r * 0.85, r * 0.1, 0x84b6f4ffu);
        break;
    }
    return c.toPng();
}

const QList<Pack> &packs()
{
    // The list is built once, on first call. Sticker ids 1–8 run on across both packs, since every
    // item goes into the one emoticon_items table with its explicit id.
    static const QList<Pack> list = {
        {1, "澜歌小兔", "软萌小兔陪你聊天", true, true, 0xff8fb1ffu,
         {{1, "开心", Face::Smile, 0xffb347ffu},
          {2, "点赞", Face::Grin, 0x77dd77ffu},
          {3, "加油", Face::Surprised, 0xff6961ffu},
          {4, "晚安", Face::Sleepy, 0x84b6f4ffu}}},
        {2, "圆圆脸", "一张圆脸，四种心情", false, false, 0xf2c94cffu,
         {{5, "嘿嘿", Face::Grin, 0xf2c94cffu},
          {6, "微笑", Face::Smile, 0xf2994affu},
          {7, "哇", Face::Surprised, 0x9b51e0ffu},
          {8, "困了", Face::Sleepy, 0x56ccf2ffu}}},
    };
    return list;
}

} // namespace

void seedDemoStickers(Database &db, ObjectStore &objects)
{
    for (const Pack &pack : packs()) {
        db.exec(QStringLiteral("INSERT INTO emoticons (id, name, description, type, state) VALUES (?, ?, ?, 0, 0)"),
                {pack.id, QString::fromUtf8(pack.name), QString::fromUtf8(pack.description)});
        objects.put(QStringLiteral("ovix-emoticon-logo"), QString::number(pack.id),
                    drawFace(Face::Smile, pack.logoColor, pack.ears, 64));
        for (const Sticker &s : pack.stickers) {
            db.exec(QStringLiteral("INSERT INTO emoticon_items (id, emoticon_id, name, type) VALUES (?, ?, ?, 0)"),
                    {s.id, pack.id, QString::fromUtf8(s.name)});
            objects.put(QStringLiteral("ovix-emoticon-item"), QString::number(s.id), drawFace(s.face, s.color, pack.ears));
        }
        // INSERT … SELECT subscribes every row currently in users, 小澜 included. 圆圆脸 is left
        // unsubscribed.
        if (pack.everybodyHasIt)
            db.exec(QStringLiteral("INSERT INTO emoticon_subscriptions (uid, emoticon_id) SELECT id, ? FROM users"),
                    {pack.id});
    }
}

} // namespace ovix
