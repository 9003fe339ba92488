// The render and texture-stage states a new device starts from.
#pragma once

// The states display creation sets, filters chosen by Texturing.
void SetDefaultStates();

// The states a device made again by RecreateDevice starts from.
void SetRecreatedDeviceStates();
