#pragma once
// The bridge to Java: the Android application's VM on a phone, one OpenJDK VM per process on a
// desktop. Every call works from any thread; a thread the VM does not know is attached on first
// use and detached when it ends. Java exceptions come back as JavaError with the exception's
// text, and no Java exception is left pending afterwards.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class JavaError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A Java object held by a global reference, so it may be kept and used on any thread.
class JavaObject {
  public:
    JavaObject() = default;
    ~JavaObject();
    JavaObject(JavaObject&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
    JavaObject& operator=(JavaObject&& other) noexcept;
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    // False for Java's null.
    explicit operator bool() const { return ref_ != nullptr; }

  private:
    friend class JavaBridge;
    explicit JavaObject(void* globalRef) : ref_(globalRef) {}
    void* ref_ = nullptr;  // a jobject global reference
};

struct JavaVmOptions {
    std::vector<std::string> classPath;  // jars and class folders
    std::vector<std::string> extra;      // further VM options, such as "-Xcheck:jni"
    bool operator==(const JavaVmOptions&) const = default;
};

class JavaBridge {
  public:
    // False in a build made without a JDK: then start() and adopt() throw JavaError.
    static bool supported();

    // The process's bridge: joins a VM that already runs in the process, otherwise creates one
    // with `options`. A VM cannot be made twice in a process, so a later call with different
    // options throws std::logic_error instead of silently ignoring them.
    static JavaBridge& start(const JavaVmOptions& options);
    // On a phone: the application's VM (a JavaVM*), as JNI_OnLoad receives it.
    static JavaBridge& adopt(void* javaVm);
    // The bridge once started, or nullptr.
    static JavaBridge* instance();

    // The value of a static object field; an empty JavaObject when it holds null.
    JavaObject staticObjectField(std::string_view className, std::string_view field,
                                 std::string_view signature = "Ljava/lang/Object;");
    // Calls target.method(int, String) -> String; nullopt when it returns null.
    std::optional<std::string> callStringMethod(const JavaObject& target, std::string_view method,
                                                int code, std::string_view text);
    // Binds className's `static native void method(String object, String method, String text)`:
    // each call queues the text for the scene object's method on the running engine, delivered
    // on the main thread in its next frame. Without a running engine the message is dropped
    // with a warning.
    void bindMessageSender(std::string_view className, std::string_view method);
    // bindMessageSender for the player class.
    void bindPlayer();

    JavaBridge(const JavaBridge&) = delete;
    JavaBridge& operator=(const JavaBridge&) = delete;

  private:
    JavaBridge(void* vm, JavaVmOptions options) : vm_(vm), options_(std::move(options)) {}
    friend struct JavaBridgeAccess;

    void* vm_;  // JavaVM*
    JavaVmOptions options_;
};

}  // namespace engine
