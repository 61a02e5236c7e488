// The tree billboard manager's place among the cameras: made by a static set-up, it hears every
// camera before it renders.
#pragma once

class Camera;

// What the manager's before-render callback does for one camera.
void BillboardsBeforeCameraRender(Camera& camera);
// Referenced from the linked registrations so that the set-up is linked into the player.
void LinkBillboardCameraHook();
