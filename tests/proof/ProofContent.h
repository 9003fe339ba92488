// The data of the proof runs (valgrind, soak): a small scene of textured,
// moving squares under a parent null, a point light with its lens flare and
// a distant sun; two sprite images; a module and an MP3 stream. Written as
// plain files into a folder, the way a demo's folder holds them.
#pragma once

#include <string>

// Scene, objects, images and music the proof host loads, by name.
namespace proof {
constexpr char kSceneName[] = "proof.lws";
constexpr char kModuleName[] = "proof.mod";
constexpr char kMp3Name[] = "proof.mp3";
constexpr char kSpriteImage[] = "glow.jpg";
constexpr int kSceneLength = 60; // frames of the scene's motions
} // namespace proof

// Writes every file of the proof scene (and the engine's flare.jpg) into folder.
void WriteProofContent(const std::string &folder);
