// Drawing the current sprite over the frame, plainly or faded. Nothing is
// drawn outside the frame bracket (BeginRendering to EndRendering) or while
// no sprite is current.
#pragma once

// Every quad of the current sprite with its texture, over everything drawn
// before (no depth test, no depth writes), textures clamped at their edges.
void DrawSprite();

// Clears the back buffer and z-buffer, draws the sprite, then presents,
// which happens only outside the frame bracket (so inside it the sprite is
// drawn and not shown yet, outside it the cleared screen is shown). Without
// a current sprite nothing is cleared or presented either.
void DrawSpriteFlip();

// Faded draws with alpha blending, with the blend factors in force (after
// the scene's drawing: source alpha onto the screen, added). Every vertex of
// the sprite keeps the alpha given. Fade in: level cut to a whole number, 255
// when its low 16 bits are above 255. Fade out: 255 minus the whole level;
// nothing is drawn when the level is below 0 or above 255.
void SpriteFadeIn(float level);
void SpriteFadeOut(float level);

// The same with the screen kept at one minus the source alpha instead of
// added to (the destination factor is put back to "one" afterwards).
void SpriteFadeInNotAdditive(float level);
void SpriteFadeOutNotAdditive(float level);
