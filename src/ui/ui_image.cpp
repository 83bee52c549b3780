/*
 * Switches an image between its normal material and a grey copy of it. The static shaders are
 * shared by all images, while each image remembers the material to restore. The grey state is
 * recorded before any shader is found, so a failed switch is not retried until grey is turned off
 * and on again.
 */
#include "src/ui/ui_image.h"

#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/gfx/device.h"
#include "src/ui/grey_shaders.h"

namespace Korvane::ui {
namespace {

// Shader names already reported, so that many images lacking the same shader log one warning.
std::set<std::string>& warned() {
    static std::set<std::string> names;
    return names;
}

std::shared_ptr<engine::Shader> lookUp(const char* name) {
    auto* d = engine::Device::current();
    return d ? d->findShader(name) : nullptr;
}

}  // namespace

std::shared_ptr<engine::Shader> UIImage::GreyShader;
std::shared_ptr<engine::Shader> UIImage::GreyETCShader;

void UIImage::resetGreyShaders() {
    GreyShader.reset();
    GreyETCShader.reset();
    warned().clear();
}

void UIImage::awake() {
    // The grey shaders are built-in UI shaders: on the device whenever an image can need them.
    if (auto* d = engine::Device::current()) registerGreyShaders(*d);
    Image::awake();
}

void UIImage::SetGrey(bool value) {
    if (value == _isGrey) return;
    _isGrey = value;
    if (!value) {
        // A null material puts an image that had none of its own back on the default. If turning
        // grey failed, nothing was saved and the material is left alone.
        if (_originalMaterial) setMaterial(_hadOwnMaterial ? _originalMaterial : nullptr);
        _originalMaterial.reset();
        return;
    }
    auto current = material();
    if (!current) return;  // no device, nothing drawn
    const bool isDefault = current->shader() && current->shader()->name() == "UI/Default";
    std::shared_ptr<engine::Shader> grey;
    const char* name = isDefault ? kGreyShader : kGreyETCShader;
    if (isDefault) {
        // A failed lookup stays null and is tried again by the next image.
        if (!GreyShader) GreyShader = lookUp(kGreyShader);
        grey = GreyShader;
    } else {
        if (!GreyETCShader) GreyETCShader = lookUp(kGreyETCShader);
        grey = GreyETCShader;
    }
    if (!grey || !grey->supported()) {
        // The image stays in colour; it is still grey as far as SetGrey is concerned.
        if (warned().insert(name).second)
            engine::messageLog::warning(std::string("UIImage: no usable grey shader \"") + name +
                                        "\"; images stay in colour");
        return;
    }
    _originalMaterial = current;
    // Must be read before setMaterial below, which gives the image a material of its own.
    _hadOwnMaterial = hasOwnMaterial();
    auto copy = std::make_shared<engine::Material>(*current);
    copy->setShader(std::move(grey));
    setMaterial(std::move(copy));
}

}  // namespace Korvane::ui
