// Defining sprites and filling their quads. Rectangles are given as fractions
// of the screen (0 to 1 across and down), so a sprite covers the same part of
// the screen in every display mode. Quad numbers count from 1; every call but
// NewSprite and SetSprite acts on the current sprite and does nothing while
// there is none or when the quad number is outside the sprite.
#pragma once

#include <cstdint>

// Takes the next free entry of the table under name (cut to 16 characters)
// with quadCount untextured quads and makes it current. A 33rd sprite ends
// the process; quads that cannot be allocated leave the entry undefined.
void NewSprite(const char *name, uint16_t quadCount);

// Places the quad over the rectangle (x1, y1)-(x2, y2), white and opaque,
// textured with the named image (loaded once, without mipmaps; an image that
// cannot be loaded ends the process). A null name leaves the quad untextured.
void AddIntoSprite(uint16_t quad, float x1, float y1, float x2, float y2, const char *textureName);

// The same with the render-target texture ("Render").
void SetRenderingSurfAsASprite(uint16_t quad, float x1, float y1, float x2, float y2);

// Moves the quad's corners to the rectangle; colours, texture coordinates and
// texture stay.
void ChangePosition(uint16_t quad, float x1, float y1, float x2, float y2);

// Makes current the first sprite whose name begins with name (compared over
// the length of name, at most 16 characters, case-sensitive); no match
// changes nothing.
void SetSprite(const char *name);
