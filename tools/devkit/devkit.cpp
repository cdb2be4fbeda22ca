// Anchor of the development-support library; its pieces live beside this file.
namespace ardenlume::devkit {
int devkitAnchor() { return 0; }
}  // namespace ardenlume::devkit
