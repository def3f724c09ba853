#pragma once

#include <QString>

// The real program draws its scene graph with OpenGL; the test programs run offscreen with the software renderer.
// A test that needs OpenGL runs again in a child of its own on a private X server (Xvfb chooses a free display
// itself, so parallel runs never meet), with the xcb platform and the OpenGL scene graph:
//
//   if (!OpenGLRerun::isChild())
//       return OpenGLRerun::expectPassesInChild();
//   OpenGLRerun::useOpenGL();
//   ... the test's body, before its first window ...
namespace OpenGLRerun {

// Whether this process is such a child.
bool isChild();

// In the test's own process: runs the current test in the child and fails with the child's output unless it
// passes; a skip (missingPeer) when Xvfb is not installed.
void expectPassesInChild();

// In the child, before the first window: the OpenGL scene graph in place of the software one.
void useOpenGL();

} // namespace OpenGLRerun
