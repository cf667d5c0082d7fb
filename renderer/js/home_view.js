// The home view: the camera looks at the system's centre from above its plane, at this
// elevation and azimuth. The Milky Way's core is laid behind the system in this view.

export const HOME_ELEVATION_RAD = 0.5;
export const HOME_AZIMUTH_RAD = 0.6;

// Unit vector from the camera towards the centre in the home view (scene axes).
export function homeViewDirection() {
  const c = Math.cos(HOME_ELEVATION_RAD);
  return [-c * Math.sin(HOME_AZIMUTH_RAD), -Math.sin(HOME_ELEVATION_RAD), -c * Math.cos(HOME_AZIMUTH_RAD)];
}
