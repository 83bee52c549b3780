#pragma once
// The Java player class (engine/jni/java/org/ambrel/player/Player.java): where the application
// keeps its current activity, and the native method by which Java sends messages to scene
// objects.
namespace engine::javaPlayer {

inline constexpr const char* kClass = "org/ambrel/player/Player";
inline constexpr const char* kActivityField = "currentActivity";
inline constexpr const char* kActivitySignature = "Ljava/lang/Object;";
inline constexpr const char* kSendMethod = "sendMessage";

}  // namespace engine::javaPlayer
