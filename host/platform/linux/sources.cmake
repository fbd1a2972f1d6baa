# The Linux platform: freedesktop notifications and launcher badge, the Secret Service keyring, termination
# signals, POSIX files and processes, and the defaults (configuration files, sound player). Another platform is another folder with its own sources.cmake.
set(ovix_platform_file_sources
  platform/linux/private_files.cpp
  platform/linux/process.cpp)
set(ovix_platform_sources
  ${ovix_platform_file_sources}
  platform/linux/platform_services.cpp
  platform/linux/platform_defaults.cpp
  platform/linux/desktop_services.cpp
  platform/linux/freedesktop_notifier.cpp
  platform/linux/unity_launcher_badge.cpp
  platform/linux/keychain_credential_store.cpp
  platform/linux/termination_signals.cpp)
