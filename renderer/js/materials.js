// Shader materials of the page. Each includes Three's logarithmic-depth chunks so that it
// sorts correctly against the built-in materials across the scene's huge depth range.

import * as THREE from 'three';

const VERTEX_HEAD = '#include <common>\n#include <logdepthbuf_pars_vertex>\n';
const FRAGMENT_HEAD = '#include <logdepthbuf_pars_fragment>\n';

function shader(parameters) {
  return new THREE.ShaderMaterial({
    ...parameters,
    vertexShader: VERTEX_HEAD + parameters.vertexShader,
    fragmentShader: FRAGMENT_HEAD + parameters.fragmentShader,
  });
}

// Passes the texture coordinates, the view-space normal and the direction to the eye.
const VIEW_VERTEX_SHADER = `
      varying vec2 vUv; varying vec3 vNormal; varying vec3 vView;
      void main() {
        vUv = uv;
        vec4 mv = modelViewMatrix * vec4(position, 1.0);
        vNormal = normalize(normalMatrix * normal);
        vView = normalize(-mv.xyz);
        gl_Position = projectionMatrix * mv;
        #include <logdepthbuf_vertex>
      }`;

// A star's photosphere: granulation texture tinted by its colour, darker towards the limb.
// No channel passes 1, so the colour keeps its hue instead of clipping towards white.
export function starSurfaceMaterial(color, map) {
  return shader({
    uniforms: { uColor: { value: new THREE.Color(...color) }, uMap: { value: map }, uTime: { value: 0 } },
    vertexShader: VIEW_VERTEX_SHADER,
    fragmentShader: `
      uniform vec3 uColor; uniform sampler2D uMap; uniform float uTime;
      varying vec2 vUv; varying vec3 vNormal; varying vec3 vView;
      void main() {
        #include <logdepthbuf_fragment>
        float grain = texture2D(uMap, vUv + vec2(uTime * 0.002, 0.0)).r;
        float grain2 = texture2D(uMap, vUv * 1.7 - vec2(uTime * 0.003, uTime * 0.001)).r;
        float mu = clamp(dot(normalize(vNormal), normalize(vView)), 0.0, 1.0);
        float limb = 0.45 + 0.55 * pow(mu, 0.45);
        vec3 hot = mix(uColor, vec3(1.0), 0.12 * mu);
        gl_FragColor = vec4(clamp(hot * limb * (0.8 + 0.25 * grain * grain2), 0.0, 1.0), 1.0);
      }`,
  });
}

// Bodies a pixel or two across, as round points in their colour (linear RGB), lit as a
// sphere is on average at its phase: the light's side seen full, a crescent dim. `size`: the
// diameter in CSS pixels; uLight: the main light's place in the scene (uHasLight 0: none);
// uAmbient: the scene's ambient light.
export function speckMaterial() {
  return shader({
    uniforms: {
      uLight: { value: new THREE.Vector3() }, uHasLight: { value: 0 }, uAmbient: { value: 0 }, uPixelRatio: { value: 1 },
    },
    vertexShader: `
      uniform vec3 uLight; uniform float uHasLight; uniform float uAmbient; uniform float uPixelRatio;
      attribute vec3 color; attribute float size;
      varying vec3 vColor;
      void main() {
        vec4 world = modelMatrix * vec4(position, 1.0);
        vec4 mv = viewMatrix * world;
        gl_Position = projectionMatrix * mv;
        gl_PointSize = max(size * uPixelRatio, 1.0);
        // Mean brightness of a Lambert sphere's visible disc at phase angle phi, full at 0,
        // from the point light (a third of it lost to the limb), over the ambient light.
        vec3 toLight = normalize(uLight - world.xyz);
        vec3 toEye = normalize(cameraPosition - world.xyz);
        float c = clamp(dot(toLight, toEye), -1.0, 1.0);
        float phi = acos(c);
        float phase = (sin(phi) + (PI - phi) * c) / PI;
        vColor = color * (uAmbient + uHasLight * 0.55 * phase);
        #include <logdepthbuf_vertex>
      }`,
    fragmentShader: `
      varying vec3 vColor;
      void main() {
        vec2 c = gl_PointCoord * 2.0 - 1.0;
        if (dot(c, c) > 1.0) discard;
        #include <logdepthbuf_fragment>
        gl_FragColor = vec4(vColor, 1.0);
        #include <tonemapping_fragment>
        #include <colorspace_fragment>
      }`,
  });
}

// A thin shell around a planet that glows at the rim on its day side.
export function atmosphereMaterial(color) {
  return shader({
    uniforms: { uColor: { value: new THREE.Color(...color) }, uLightDir: { value: new THREE.Vector3(1, 0, 0) } },
    vertexShader: `
      varying vec3 vNormal; varying vec3 vView;
      void main() {
        vec4 mv = modelViewMatrix * vec4(position, 1.0);
        vNormal = normalize(normalMatrix * normal);
        vView = normalize(-mv.xyz);
        gl_Position = projectionMatrix * mv;
        #include <logdepthbuf_vertex>
      }`,
    fragmentShader: `
      uniform vec3 uColor; uniform vec3 uLightDir;
      varying vec3 vNormal; varying vec3 vView;
      void main() {
        #include <logdepthbuf_fragment>
        vec3 n = normalize(vNormal);
        vec3 l = normalize((viewMatrix * vec4(uLightDir, 0.0)).xyz);
        float rim = pow(1.0 - abs(dot(n, normalize(vView))), 2.6);
        float day = 0.15 + 0.85 * smoothstep(-0.25, 0.6, dot(n, l));
        gl_FragColor = vec4(uColor * rim * day * 1.4, rim * day);
      }`,
    transparent: true,
    blending: THREE.AdditiveBlending,
    depthWrite: false,
  });
}

// Rings of a planet: banded, fading at both edges, lit a little on the star's side.
export function planetRingMaterial(color, opacity, innerRadius, outerRadius) {
  return shader({
    uniforms: {
      uColor: { value: new THREE.Color(...color) },
      uOpacity: { value: opacity },
      uInner: { value: innerRadius },
      uOuter: { value: outerRadius },
    },
    vertexShader: `
      varying vec3 vLocal;
      void main() {
        vLocal = position;
        gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
        #include <logdepthbuf_vertex>
      }`,
    fragmentShader: `
      uniform vec3 uColor; uniform float uOpacity; uniform float uInner; uniform float uOuter;
      varying vec3 vLocal;
      void main() {
        #include <logdepthbuf_fragment>
        float f = (length(vLocal.xy) - uInner) / (uOuter - uInner);
        if (f < 0.0 || f > 1.0) discard;
        float bands = 0.55 + 0.45 * sin(f * 61.0) * sin(f * 17.0 + 1.3);
        float gap = 1.0 - 0.9 * exp(-pow((f - 0.68) / 0.025, 2.0));
        float edge = smoothstep(0.0, 0.06, f) * smoothstep(1.0, 0.9, f);
        gl_FragColor = vec4(uColor * (0.7 + 0.3 * bands), uOpacity * bands * gap * edge);
      }`,
    transparent: true,
    side: THREE.DoubleSide,
    depthWrite: false,
  });
}

// The accretion disk of a black hole: hot inside, turbulent, brighter on the approaching side.
export function accretionDiskMaterial(innerRadius, outerRadius) {
  return shader({
    uniforms: { uTime: { value: 0 }, uInner: { value: innerRadius }, uOuter: { value: outerRadius } },
    vertexShader: `
      varying vec3 vLocal; varying vec3 vViewPos; varying vec3 vTangent;
      void main() {
        vLocal = position;
        vec4 mv = modelViewMatrix * vec4(position, 1.0);
        vViewPos = mv.xyz;
        vTangent = normalize((modelViewMatrix * vec4(-position.y, position.x, 0.0, 0.0)).xyz);
        gl_Position = projectionMatrix * mv;
        #include <logdepthbuf_vertex>
      }`,
    fragmentShader: `
      uniform float uTime; uniform float uInner; uniform float uOuter;
      varying vec3 vLocal; varying vec3 vViewPos; varying vec3 vTangent;
      float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
      float noise(vec2 p) {
        vec2 i = floor(p); vec2 f = fract(p); f = f * f * (3.0 - 2.0 * f);
        return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
      }
      void main() {
        #include <logdepthbuf_fragment>
        float r = length(vLocal.xy);
        float f = (r - uInner) / (uOuter - uInner);
        if (f < 0.0 || f > 1.0) discard;
        float angle = atan(vLocal.y, vLocal.x);
        float swirl = angle - uTime * 1.6 / pow(max(r / uInner, 1.0), 1.5);
        float streaks = noise(vec2(swirl * 6.0, f * 22.0)) * 0.6 + noise(vec2(swirl * 19.0, f * 70.0)) * 0.4;
        vec3 hot = vec3(1.0, 0.96, 0.88);
        vec3 warm = vec3(1.0, 0.55, 0.18);
        vec3 cool = vec3(0.55, 0.12, 0.05);
        vec3 color = f < 0.35 ? mix(hot, warm, f / 0.35) : mix(warm, cool, (f - 0.35) / 0.65);
        float doppler = 1.0 + 0.65 * dot(normalize(vTangent), normalize(-vViewPos));
        float fade = smoothstep(0.0, 0.012, f) * pow(1.0 - f, 1.6);
        float intensity = fade * (0.4 + 0.9 * streaks) * doppler * 1.5;
        gl_FragColor = vec4(color * intensity, clamp(intensity, 0.0, 1.0));
      }`,
    transparent: true,
    side: THREE.DoubleSide,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}

// A relativistic jet: a cone that fades along its length and towards its edges.
export function jetMaterial() {
  return shader({
    uniforms: { uTime: { value: 0 } },
    vertexShader: VIEW_VERTEX_SHADER,
    fragmentShader: `
      uniform float uTime; varying vec2 vUv; varying vec3 vNormal; varying vec3 vView;
      void main() {
        #include <logdepthbuf_fragment>
        float along = vUv.y;
        float depth = pow(abs(dot(normalize(vNormal), normalize(vView))), 1.5);
        float knots = 0.7 + 0.3 * sin(along * 40.0 + uTime * 6.0);
        float a = pow(along, 1.5) * depth * knots;
        gl_FragColor = vec4(vec3(0.55, 0.72, 1.0) * a * 1.6, a);
      }`,
    transparent: true,
    side: THREE.DoubleSide,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}

// Particles drawn as camera-facing discs, one instance per particle: fields orbit their centre
// in the plane spanned by uP and uQ at their own Kepler rate, capped for the eye.
export function orbitingParticlesMaterial(opacity, additive) {
  return shader({
    uniforms: {
      uTime: { value: 0 },
      uMaxRate: { value: 1e9 },
      uPixelScale: { value: 1 },
      uMinPixels: { value: 0.9 },
      uSizeScale: { value: 1 },
      uOpacity: { value: opacity },
      uP: { value: new THREE.Vector3(1, 0, 0) },
      uQ: { value: new THREE.Vector3(0, 0, -1) },
      uN: { value: new THREE.Vector3(0, 1, 0) },
    },
    vertexShader: `
      attribute vec3 aParticle; attribute float aSize; attribute vec3 aColor; attribute float aRate;
      uniform float uTime; uniform float uMaxRate; uniform float uPixelScale; uniform float uMinPixels;
      uniform float uSizeScale; uniform vec3 uP; uniform vec3 uQ; uniform vec3 uN;
      varying vec3 vColor; varying vec2 vCorner; varying float vFade;
      void main() {
        float angle = aParticle.y + min(aRate, uMaxRate) * uTime;
        vec3 local = aParticle.x * (cos(angle) * uP + sin(angle) * uQ) + aParticle.z * uN;
        vec4 mv = modelViewMatrix * vec4(local, 1.0);
        float distance = max(-mv.z, 1e-6);
        float floorSize = uMinPixels * distance / uPixelScale;
        float size = max(aSize * uSizeScale, floorSize);
        vFade = clamp(aSize * uSizeScale / floorSize, 0.25, 1.0);
        mv.xy += position.xy * size;
        gl_Position = projectionMatrix * mv;
        vColor = aColor;
        vCorner = position.xy;
        #include <logdepthbuf_vertex>
      }`,
    fragmentShader: `
      uniform float uOpacity; varying vec3 vColor; varying vec2 vCorner; varying float vFade;
      void main() {
        #include <logdepthbuf_fragment>
        float d = dot(vCorner, vCorner);
        if (d > 1.0) discard;
        float a = (1.0 - d) * uOpacity * vFade;
        gl_FragColor = vec4(vColor, a);
      }`,
    transparent: true,
    depthWrite: false,
    blending: additive ? THREE.AdditiveBlending : THREE.NormalBlending,
  });
}

// Backdrop stars: round points a few pixels wide, drawn into the sky cube; `sizeScale` maps
// their sizes to the cube's pixels.
export function backdropPointsMaterial(sizeScale) {
  return new THREE.ShaderMaterial({
    uniforms: { uPixelRatio: { value: sizeScale } },
    vertexShader: `
      attribute float aSize; attribute vec3 aColor; uniform float uPixelRatio; varying vec3 vColor;
      void main() {
        vColor = aColor;
        gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
        gl_PointSize = aSize * uPixelRatio;
      }`,
    fragmentShader: `
      varying vec3 vColor;
      void main() {
        vec2 c = gl_PointCoord * 2.0 - 1.0;
        float d = dot(c, c);
        if (d > 1.0) discard;
        gl_FragColor = vec4(vColor * (1.0 - d) * (1.0 - d) * 0.7, 1.0);
      }`,
    transparent: true,
    depthTest: false,
    depthWrite: false,
    blending: THREE.AdditiveBlending,
  });
}
