#pragma once

// The settings the game keeps in the platform's settings store (engine::SettingsStore) instead
// of through DataManager: typed entries, never protected, each with the default its manager
// gives. A platform that keeps them apart from the saves (the desktop) moves them by this list.
namespace setting_keys {

// AudioManager: all sound, music and effects on or off (default true), and their volumes
// (0 to 1, default 1).
inline constexpr const char* kAudio = "KEY_AUDIO";
inline constexpr const char* kAudioBgm = "KEY_AUDIO_BGM";
inline constexpr const char* kAudioSfx = "KEY_AUDIO_SFX";
inline constexpr const char* kAudioVolume = "KEY_AUDIO_VOLUME";
inline constexpr const char* kAudioBgmVolume = "KEY_AUDIO_BGM_VOLUME";
inline constexpr const char* kAudioSfxVolume = "KEY_AUDIO_SFX_VOLUME";
// HapticManager: vibration feedback on or off (default true).
inline constexpr const char* kHaptic = "KEY_HAPTIC";
// NotificationManager: the local reminders allowed (default true).
inline constexpr const char* kNotifications = "KEY_NOTIF";

inline constexpr const char* kBoolSettings[] = {kAudio, kAudioBgm, kAudioSfx, kHaptic,
                                                kNotifications};
inline constexpr const char* kFloatSettings[] = {kAudioVolume, kAudioBgmVolume, kAudioSfxVolume};

}  // namespace setting_keys
