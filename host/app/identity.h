/*
 * Compile-time names and version of the executable, used in version text and instance names.
 */
#pragma once

namespace ovix::identity {

inline constexpr char kProductName[] = "澜歌";
inline constexpr char kDisplayName[] = "澜歌 IM+";
inline constexpr char kVersion[] = "3.2.0";
inline constexpr char kBundleId[] = "com.harlume.ovix";
inline constexpr char kExecutableName[] = "ovix-im";

} // namespace ovix::identity
