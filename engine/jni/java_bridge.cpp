#include "engine/jni/java_bridge.h"

#include <jni.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/per_thread.h"
#include "engine/core/utf8.h"
#include "engine/jni/jni_access.h"
#include "engine/jni/player_class.h"

namespace engine {
namespace {

std::mutex gStartMutex;
std::unique_ptr<JavaBridge> gBridge;
// Set once, never cleared: the VM outlives every JavaObject, even ones destroyed at exit.
std::atomic<JavaVM*> gVm{nullptr};

// Threads this code attached are detached when they end; threads the VM already knew are left
// as they are.
struct Attachment {
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm) vm->DetachCurrentThread();
    }
};

JNIEnv* envOf(JavaVM* vm) {
    void* env = nullptr;
    jint rc = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (rc == JNI_OK) return static_cast<JNIEnv*>(env);
    if (rc != JNI_EDETACHED) throw JavaError("the Java VM does not offer JNI 1.6");
    char name[] = "ambrel-native";
    JavaVMAttachArgs args{JNI_VERSION_1_6, name, nullptr};
    // Daemon: a thread of ours must never keep the VM from shutting down.
#ifdef __ANDROID__
    JNIEnv* attached = nullptr;
    if (vm->AttachCurrentThreadAsDaemon(&attached, &args) != JNI_OK)
        throw JavaError("cannot attach this thread to the Java VM");
    env = attached;
#else
    if (vm->AttachCurrentThreadAsDaemon(&env, &args) != JNI_OK)
        throw JavaError("cannot attach this thread to the Java VM");
#endif
    PerThread<Attachment>::get().vm = vm;
    return static_cast<JNIEnv*>(env);
}

// Every local reference made inside goes when it ends. A thread attached from native code has
// no Java frame that would ever free them.
class LocalFrame {
  public:
    explicit LocalFrame(JNIEnv* env) : env_(env) {
        if (env_->PushLocalFrame(16) != 0) {
            env_->ExceptionClear();
            throw JavaError("out of memory for Java local references");
        }
    }
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

  private:
    JNIEnv* env_;
};

std::string fromJava(JNIEnv* env, jstring s) {
    jsize n = env->GetStringLength(s);
    std::u16string units(static_cast<std::size_t>(n), u'\0');
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    throwIfJavaException(env);
    return utf8::fromUtf16(units);
}

jstring toJava(JNIEnv* env, std::string_view text) {
    std::u16string units = utf8::toUtf16(text);
    if (units.size() > static_cast<std::size_t>(INT_MAX)) throw JavaError("text too long for Java");
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                               static_cast<jsize>(units.size()));
    throwIfJavaException(env);
    return s;
}

// Throwable.toString(): the class name and the message. Called with no exception pending; it
// throws nothing itself, since it runs while an error is being reported.
std::string describe(JNIEnv* env, jthrowable t) {
    LocalFrame frame(env);
    jclass cls = env->GetObjectClass(t);
    jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto text = static_cast<jstring>(env->CallObjectMethod(t, toString));
        if (!env->ExceptionCheck() && text) {
            std::u16string units(static_cast<std::size_t>(env->GetStringLength(text)), u'\0');
            env->GetStringRegion(text, 0, static_cast<jsize>(units.size()),
                                 reinterpret_cast<jchar*>(units.data()));
            if (!env->ExceptionCheck()) return utf8::fromUtf16(units);
        }
    }
    env->ExceptionClear();
    return "a Java exception whose text could not be read";
}

std::string javaName(std::string_view className) {
    std::string name(className);
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

jclass findClass(JNIEnv* env, std::string_view className) {
    jclass cls = env->FindClass(javaName(className).c_str());
    throwIfJavaException(env);
    return cls;
}

void throwToJava(JNIEnv* env, const char* exceptionClass, const std::string& text) {
    if (env->ExceptionCheck()) return;  // keep the first
    jclass cls = env->FindClass(exceptionClass);
    if (cls) env->ThrowNew(cls, text.c_str());
}

// The player class's sendMessage (and any other class's bound sender). Runs on whatever Java
// thread sends; it only queues.
void JNICALL sendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
    try {
        if (!object || !method) {
            throwToJava(env, "java/lang/NullPointerException",
                        "sendMessage needs a scene object name and a method name");
            return;
        }
        std::string o = fromJava(env, object), m = fromJava(env, method);
        std::string t = text ? fromJava(env, text) : std::string();
        std::size_t size = t.size();
        // The text itself stays out of the log: callbacks of the native layer can carry
        // account data.
        if (!Engine::queueMessageToCurrent(o, m, std::move(t)))
            messageLog::warning("message " + m + " for '" + o + "' (" + std::to_string(size) +
                                " bytes) from Java dropped: no engine is running");
    } catch (const std::exception& e) {
        throwToJava(env, "java/lang/RuntimeException", e.what());
    } catch (...) {
        throwToJava(env, "java/lang/RuntimeException", "sendMessage failed");
    }
}

#ifdef _WIN32
constexpr const char* kPathSeparator = ";";
#else
constexpr const char* kPathSeparator = ":";
#endif

// The VM's own output (its warnings, -Xcheck:jni reports) goes to the message log, a line at a
// time, instead of straight to stdout.
struct VmLine {
    std::string text;
};

jint JNICALL vmPrint(FILE*, const char* format, va_list args) {
    std::string& pending = PerThread<VmLine>::get().text;
    va_list again;
    va_copy(again, args);
    char buf[512];
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof buf) {
        pending.append(buf, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string longer(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(longer.data(), longer.size(), format, again);
        pending.append(longer.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty()) messageLog::warning("Java VM: " + line);
    }
    return n;
}

JavaVM* createVm(const JavaVmOptions& options) {
    std::vector<std::string> texts;
    std::string classPath = "-Djava.class.path=";
    for (std::size_t i = 0; i < options.classPath.size(); ++i)
        classPath += (i ? kPathSeparator : "") + options.classPath[i];
    texts.push_back(classPath);
    // The host keeps SIGINT, SIGTERM, SIGHUP and SIGQUIT: an embedded VM must not run its
    // shutdown on Ctrl-C or print thread dumps into the player's terminal.
    texts.push_back("-Xrs");
    for (auto& o : options.extra) texts.push_back(o);

    std::vector<JavaVMOption> vmOptions;
    for (auto& t : texts) vmOptions.push_back({t.data(), nullptr});
    char hookName[] = "vfprintf";
    vmOptions.push_back({hookName, reinterpret_cast<void*>(&vmPrint)});

    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    void* env = nullptr;
    jint rc = JNI_CreateJavaVM(&vm, &env, &args);
    if (rc != JNI_OK)
        throw JavaError("cannot create the Java VM (JNI error " + std::to_string(rc) + ")");
    // The creating thread is attached by the VM; it is detached with the rest of ours.
    PerThread<Attachment>::get().vm = vm;
    return vm;
}

JavaVM* vmOf(void* vm) {
    return static_cast<JavaVM*>(vm);
}

}  // namespace

struct JavaBridgeAccess {
    static JavaBridge& install(JavaVM* vm, const JavaVmOptions& options) {
        gBridge.reset(new JavaBridge(vm, options));
        gVm = vm;
        return *gBridge;
    }
};

JNIEnv* javaEnv() {
    JavaVM* vm = gVm;
    if (!vm) throw JavaError("no Java VM runs in this process");
    return envOf(vm);
}

void throwIfJavaException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    jthrowable t = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = describe(env, t);
    env->DeleteLocalRef(t);
    throw JavaError(text);
}

JavaObject::~JavaObject() {
    if (!ref_) return;
    try {
        javaEnv()->DeleteGlobalRef(static_cast<jobject>(ref_));
    } catch (const std::exception& e) {
        messageLog::warning(std::string("a Java reference could not be released: ") + e.what());
    }
}

JavaObject& JavaObject::operator=(JavaObject&& other) noexcept {
    if (this != &other) {
        JavaObject old(std::move(*this));
        ref_ = std::exchange(other.ref_, nullptr);
    }
    return *this;
}

bool JavaBridge::supported() {
    return true;
}

JavaBridge& JavaBridge::start(const JavaVmOptions& options) {
    std::lock_guard lock(gStartMutex);
    if (gBridge) {
        if (gBridge->options_ != options)
            throw std::logic_error("a Java VM already runs in this process with other options");
        return *gBridge;
    }
    JavaVM* running = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&running, 1, &count) == JNI_OK && count > 0)
        return JavaBridgeAccess::install(running, options);
    return JavaBridgeAccess::install(createVm(options), options);
}

JavaBridge& JavaBridge::adopt(void* javaVm) {
    if (!javaVm) throw JavaError("no Java VM to adopt");
    std::lock_guard lock(gStartMutex);
    if (gBridge) {
        if (gBridge->vm_ != javaVm)
            throw std::logic_error("the bridge already uses another Java VM");
        return *gBridge;
    }
    return JavaBridgeAccess::install(vmOf(javaVm), {});
}

JavaBridge* JavaBridge::instance() {
    std::lock_guard lock(gStartMutex);
    return gBridge.get();
}

JavaObject JavaBridge::staticObjectField(std::string_view className, std::string_view field,
                                         std::string_view signature) {
    // Reading an object slot of a primitive field is undefined in JNI: refuse it up front.
    if (signature.empty() || (signature[0] != 'L' && signature[0] != '['))
        throw JavaError("not an object field type: '" + std::string(signature) + "'");
    JNIEnv* env = envOf(vmOf(vm_));
    LocalFrame frame(env);
    jclass cls = findClass(env, className);
    jfieldID id =
        env->GetStaticFieldID(cls, std::string(field).c_str(), std::string(signature).c_str());
    throwIfJavaException(env);
    jobject value = env->GetStaticObjectField(cls, id);
    throwIfJavaException(env);
    return value ? JavaObject(env->NewGlobalRef(value)) : JavaObject();
}

std::optional<std::string> JavaBridge::callStringMethod(const JavaObject& target,
                                                        std::string_view method, int code,
                                                        std::string_view text) {
    if (!target)
        throw JavaError("cannot call " + std::string(method) + " on a Java null reference");
    JNIEnv* env = envOf(vmOf(vm_));
    LocalFrame frame(env);
    auto object = static_cast<jobject>(target.ref_);
    jclass cls = env->GetObjectClass(object);
    jmethodID id = env->GetMethodID(cls, std::string(method).c_str(),
                                    "(ILjava/lang/String;)Ljava/lang/String;");
    throwIfJavaException(env);
    jstring arg = toJava(env, text);
    auto result = static_cast<jstring>(env->CallObjectMethod(object, id, jint{code}, arg));
    throwIfJavaException(env);
    if (!result) return std::nullopt;
    return fromJava(env, result);
}

void JavaBridge::bindMessageSender(std::string_view className, std::string_view method) {
    JNIEnv* env = envOf(vmOf(vm_));
    LocalFrame frame(env);
    jclass cls = findClass(env, className);
    std::string name(method);
    char signature[] = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
    JNINativeMethod native{name.data(), signature, reinterpret_cast<void*>(&sendMessage)};
    env->RegisterNatives(cls, &native, 1);
    throwIfJavaException(env);
}

void JavaBridge::bindPlayer() {
    bindMessageSender(javaPlayer::kClass, javaPlayer::kSendMethod);
}

}  // namespace engine
