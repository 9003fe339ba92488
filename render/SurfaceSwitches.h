// The host's switches on surfaces of the current scene: choosing the active
// surface, its flags and texture matrix, and making whole meshes blended.
#pragma once

// The last surface, in node and surface order, of an object whose name
// begins with objectName and whose own name begins with surfaceName becomes
// the active surface; no match leaves it as it is.
void SetActiveSurface(const char *objectName, const char *surfaceName);

// Flags of the active surface; nothing without one.
void OffBackFaceCulling();
void OnBlending();
void OffLighting();
void UseTextureMatrixOn1stStage();
void UseTextureMatrixOn2ndStage();

// The active surface's texture matrix. A rotation is multiplied after what
// the matrix holds; a move or a scale replaces it.
void TextureMatrixLoadIdentity();
void TextureMatrixRotate(float degrees);
void TextureMatrixMove(float u, float v);
void TextureMatrixScale(float su, float sv);

// Every object whose name begins with name is drawn blended and additive,
// all its surfaces.
void BlendTheMesh(const char *name);
