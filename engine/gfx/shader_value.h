#pragma once
// One named value of a material or of the global set: a float, a vector, a colour, a matrix
// or a texture. Numbers are kept in 16 floats, so a value uploads to any uniform shape: a
// float set where the shader declares a vec4 arrives as (f, 0, 0, 0).
#include <memory>

#include "engine/gfx/types.h"

namespace engine {

class Texture;

enum class ShaderValueKind { Float, Vector, Color, Matrix, Texture };

struct ShaderValue {
    ShaderValueKind kind = ShaderValueKind::Float;
    Float16 data{};
    std::shared_ptr<Texture> texture;

    static ShaderValue ofFloat(float f) {
        ShaderValue v;
        v.data[0] = f;
        return v;
    }
    static ShaderValue ofFour(ShaderValueKind kind, const Float4& f) {
        ShaderValue v;
        v.kind = kind;
        for (int i = 0; i < 4; ++i) v.data[std::size_t(i)] = f[std::size_t(i)];
        return v;
    }
    static ShaderValue ofMatrix(const Float16& m) {
        ShaderValue v;
        v.kind = ShaderValueKind::Matrix;
        v.data = m;
        return v;
    }
    static ShaderValue ofTexture(std::shared_ptr<Texture> t) {
        ShaderValue v;
        v.kind = ShaderValueKind::Texture;
        v.texture = std::move(t);
        return v;
    }
    Float4 four() const { return {data[0], data[1], data[2], data[3]}; }
};

}  // namespace engine
