// The small overlay with the system's name, the scale, what drives the motion, and the
// mouse hints. Numbers use toFixed, which ignores the user's locale.

function simulatedTime(seconds) {
  const days = seconds / 86400;
  return days >= 730 ? `${(days / 365.25).toFixed(2)} years` : `${days.toFixed(2)} days`;
}

// The three lines of the overlay for `state` (null: no system yet); the exported images draw
// the same lines.
export function hudTexts(state) {
  const title = state ? state.name || 'Untitled system' : 'Waiting for a system...';
  let status = '';
  if (state) {
    const parts = [`${state.scaleMode} scale`];
    if (state.gravityMode) {
      parts.push('gravity laboratory');
      if (state.simulatedSeconds !== null) parts.push(`t = ${simulatedTime(state.simulatedSeconds)}`);
    } else {
      parts.push(`designed orbits at ${state.speed.toFixed(2)} days/s`);
    }
    if (state.followName) parts.push(`following ${state.followName}`);
    status = parts.join(' · ');
  }
  const quality = state?.quality === 'light' ? 'light drawing quality' : '';
  return { title, status, quality };
}

export class Hud {
  constructor(container) {
    this.root = document.createElement('div');
    this.root.className = 'hud';
    this.title = document.createElement('div');
    this.title.className = 'hud-title';
    this.status = document.createElement('div');
    this.status.className = 'hud-status';
    this.quality = document.createElement('div');
    this.quality.className = 'hud-quality';
    this.root.append(this.title, this.status, this.quality);
    const hint = document.createElement('div');
    hint.className = 'hud-hint';
    hint.textContent = 'Drag to orbit · right-drag to pan · wheel to zoom · click a body to select it';
    container.append(this.root, hint);
    this.last = '';
  }

  show(state) {
    const { title, status, quality } = hudTexts(state);
    const key = `${title}\n${status}\n${quality}`;
    if (key === this.last) return;
    this.last = key;
    this.title.textContent = title;
    this.status.textContent = status;
    this.quality.textContent = quality;
  }
}
