// What the proof host draws, through the public interface only: the scene
// loaded with its textures, four kinds of frame in turn (the scene plainly;
// into the render texture with the blur's trail; the render texture doubled
// sideways; a sprite of the render texture over two faded image sprites)
// and the music playing, while the host reads the positions as a demo does.
#pragma once

#include <VeltraDX7.h>

class ProofShow {
public:
    explicit ProofShow(VeltraDX7Interface &engine) : engine_(engine) {}

    // Once after start-up: the sprites (the sprite table has no free).
    void MakeSprites();
    // The scene, its textures, lights and camera.
    void LoadScene();
    void FreeScene();
    // Loads and plays the module and the MP3 stream.
    void StartMusic();
    // Keeps both playing: a player that ran to its end starts over.
    void KeepMusicPlaying();
    void StopMusic();
    // Frame number frame of the show at scene time time (in scene frames).
    void DrawFrame(long frame, float time);

private:
    VeltraDX7Interface &engine_;
    void *scene_ = nullptr;
};
