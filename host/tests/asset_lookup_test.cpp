/*
 * Tests lookup of the embedded client files. A request resolves to an exact file first, then to a
 * .html file of the same name, then to /index.html. The body is Brotli-decoded back to the
 * original bytes. The tests also cover damaged compressed data, a table without an index page and
 * content types taken from the extension.
 */
#include "assets/asset_lookup.h"
#include "assets/brotli_decode.h"

#include <gtest/gtest.h>

using namespace ovix;

// The fixture table comes from tests/fixture-dist, compressed by the same generator as the client.
namespace {

QString servedPath(const QString &request)
{
    // Answers an empty string when no file matches, which the cases can tell apart from any served
    // path.
    const EmbeddedFile *file = findAsset(embeddedClientFiles(), request);
    return file ? QString::fromUtf8(file->path.data(), qsizetype(file->path.size())) : QString();
}

QByteArray servedBody(const QString &request)
{
    const EmbeddedFile *file = findAsset(embeddedClientFiles(), request);
    // A failed decode gives the marker "<damaged>", so a broken body fails the comparison instead
    // of looking empty.
    return file ? brotliDecode(file->compressed, file->originalSize).value_or("<damaged>") : QByteArray();
}

} // namespace

TEST(AssetLookup, ExactThenHtmlThenIndex)
{
    // Each pair is the request followed by the served path. /about finds about.html, while /assets
    // and missing files fall back to the index page.
    const std::pair<const char *, const char *> cases[] = {
        {"/index.html", "/index.html"},
        {"/assets/app.js", "/assets/app.js"},
        {"/about", "/about.html"},
        {"/about.html", "/about.html"},
        {"/login", "/index.html"},
        {"/", "/index.html"},
        {"/assets/missing.js", "/index.html"},
        {"/assets", "/index.html"},
    };
    for (const auto &[request, served] : cases)
        EXPECT_EQ(servedPath(request), served) << request;
}

TEST(AssetLookup, ServesTheOriginalBytes)
{
    EXPECT_EQ(servedBody("/assets/app.js"), "export const answer = 42;\n");
    EXPECT_TRUE(servedBody("/login").contains("<p>index</p>"));
}

TEST(AssetLookup, NothingWithoutAnIndexPage)
{
    // A table without /index.html has nothing to fall back to, so an unmatched request answers
    // null.
    const EmbeddedFile only[] = {{"/a.js", "", 0}};
    EXPECT_EQ(findAsset(only, "/login"), nullptr);
    EXPECT_EQ(findAsset({}, "/index.html"), nullptr);
}

TEST(AssetLookup, DamagedDataIsReportedNotServed)
{
    EXPECT_FALSE(brotliDecode("not brotli at all", 20).has_value());
    const EmbeddedFile *file = findAsset(embeddedClientFiles(), "/assets/app.js");
    ASSERT_NE(file, nullptr);
    // Asking for one byte more than the recorded original size must fail, so a length mismatch
    // counts as damage.
    EXPECT_FALSE(brotliDecode(file->compressed, file->originalSize + 1).has_value());
}

TEST(AssetLookup, ContentTypeFromExtension)
{
    // Matching ignores case (.CSS) and looks only at the last path segment. A dot in a directory
    // name, as in /a.dir/noext, therefore gives no type.
    const std::pair<const char *, const char *> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
        {"/assets/index.CSS", "text/css; charset=utf-8"},
        {"/assets/logo.svg", "image/svg+xml"},
        {"/assets/msg.07c33432.mp3", "audio/mpeg"},
        {"/static/skin/bg.jpg", "image/jpeg"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/data.json", "application/json"},
        {"/assets/bundle.wasm", "application/wasm"},
        {"/screenShot/tool", "application/octet-stream"},
        {"/a.dir/noext", "application/octet-stream"},
        {"/assets/file.unknown", "application/octet-stream"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(contentTypeFor(path), type) << path;
}
