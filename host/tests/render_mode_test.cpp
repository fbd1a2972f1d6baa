/*
 * Checks that the web engine's GPU counts as disabled only when --disable-gpu is a whole argument,
 * whether in the argument list or in the space-separated flag string. Longer flags that merely
 * start with it do not count. A disabled GPU picks the software scene backend unless a backend was
 * already given.
 */
#include "app/render_mode.h"

#include <gtest/gtest.h>

using ovix::quickBackendFor;
using ovix::webEngineGpuDisabled;

TEST(RenderMode, TheGpuIsOffOnlyWhenTheFlagItselfIsGiven)
{
    EXPECT_TRUE(webEngineGpuDisabled({QStringLiteral("ovix-im")}, "--disable-gpu"));
    EXPECT_TRUE(webEngineGpuDisabled({QStringLiteral("ovix-im")}, "--no-sandbox  --disable-gpu --lang=zh"));
    EXPECT_TRUE(webEngineGpuDisabled({QStringLiteral("ovix-im"), QStringLiteral("--disable-gpu")}, ""));
    EXPECT_FALSE(webEngineGpuDisabled({QStringLiteral("ovix-im")}, ""));
    EXPECT_FALSE(webEngineGpuDisabled({QStringLiteral("ovix-im")}, "--disable-gpu-compositing --disable-gpu-vsync"));
    EXPECT_FALSE(webEngineGpuDisabled({QStringLiteral("ovix-im"), QStringLiteral("--disable-gpu-rasterization")}, ""));
}

TEST(RenderMode, WithoutAGpuTheScenesAreDrawnInSoftwareUnlessABackendWasChosen)
{
    EXPECT_EQ(quickBackendFor(true, ""), "software");
    EXPECT_EQ(quickBackendFor(false, ""), "");
    EXPECT_EQ(quickBackendFor(true, "rhi"), "");
}
