// Compares the current GL context with the default state a host hands to an FFGL plug-in and
// expects back after instantiation, every frame and deinstantiation: program 0, texture unit 0,
// no texture on any unit, buffer and vertex-array bindings 0, fill polygons, no culling, front face
// CCW, blending off with ADD and ONE/ZERO, depth test off with LESS and writes on, colour mask on.
// Needs a current context with GL entry points loaded; leaves the state as it found it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One readable line per difference; empty when the state is the default.
std::vector<std::string> gl_state_differences();

// The host's own target is not part of the default state, but a plug-in must leave it bound:
// differences of the draw framebuffer binding and the viewport from what the host set.
std::vector<std::string> gl_host_target_differences(uint32_t fbo, int x, int y, int width, int height);

// Drains the GL error queue: the name of each error that was pending ("GL_INVALID_ENUM"), oldest
// first; empty when there was none.
std::vector<std::string> gl_pending_errors();
