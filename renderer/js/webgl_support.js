// Whether this page can draw with WebGL 2, asked without loading Three.js so that the answer is
// there while the library still loads. The probe context costs time, so it is made only once.

let problem;

function probe() {
  try {
    const canvas = document.createElement('canvas');
    return canvas.getContext('webgl2') ? null : 'no WebGL 2 context could be created';
  } catch (error) {
    return error.message;
  }
}

// Why WebGL 2 cannot be used here, or null when it can.
export function webglProblem() {
  if (problem === undefined) problem = probe();
  return problem;
}
