/*
 * Checks that loggableUrl keeps only scheme, host, port and path, and that withoutTokens masks the
 * value of a token parameter in free text, whatever its case and even when percent-encoded.
 */
#include "shell/log_redaction.h"

#include <gtest/gtest.h>

using namespace ovix;

TEST(LogRedaction, UrlsLoseQueryFragmentAndCredentials)
{
    // The query holds a user object, a login flag and a token, and all of it is dropped, not just
    // the token.
    EXPECT_EQ(loggableUrl(QUrl("ovix://app/?user=%7B%22id%22%3A1%7D&isLogin=true&token=s3cr3t")), "ovix://app/");
    EXPECT_EQ(loggableUrl(QUrl("https://user:pw@example.com:8443/a/b?token=s3cr3t#frag")), "https://example.com:8443/a/b");
    EXPECT_EQ(loggableUrl(QUrl("ovix://app/login")), "ovix://app/login");
}

TEST(LogRedaction, TokenValuesInFreeTextAreMasked)
{
    // The third case finds token inside an encoded query, because %3D decodes to "=". The last
    // case shows that csrftoken is a different key and that an empty token= has nothing to mask.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"WebSocket connection to 'ws://127.0.0.1:9000/push?token=s3cr3t' failed",
         "WebSocket connection to 'ws://127.0.0.1:9000/push?token=<redacted>' failed"},
        {"ws://h/push?a=1&token=s3cr3t&b=2 and wss://h/?TOKEN=s3cr3t#x",
         "ws://h/push?a=1&token=<redacted>&b=2 and wss://h/?TOKEN=<redacted>#x"},
        {"next=%2F%3Fuser%3D1%26token%3Ds3cr3t", "next=%2F%3Fuser%3D1%26token%3D<redacted>"},
        {"csrftoken=keep; the token= was empty", "csrftoken=keep; the token= was empty"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutTokens(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
