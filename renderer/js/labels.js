// Name labels over the bodies. Text from a system file only ever enters as textContent.
// Labels that would overlap a more important one are hidden; the selected one always shows.

const PRIORITY = { star: 0, black_hole: 0, planet: 1, dwarf_planet: 2, moon: 3 };

export class LabelLayer {
  constructor(container) {
    this.root = document.createElement('div');
    this.root.className = 'labels';
    container.append(this.root);
    this.labels = new Map();
    this.visible = true;
  }

  rebuild(bodies) {
    this.clear();
    for (const body of bodies) {
      const element = document.createElement('div');
      element.className = `label label-${body.kind}`;
      element.textContent = body.name;
      element.style.display = 'none';
      this.root.append(element);
      this.labels.set(body.id, { element, kind: body.kind, width: 0, shown: false });
    }
  }

  clear() {
    for (const label of this.labels.values()) label.element.remove();
    this.labels.clear();
  }

  // screen: Map id -> { x, y, radiusPx, visible, parentGapPx }
  update(screen, selectedId) {
    const placed = [];
    const order = [...this.labels.entries()]
      .filter(([id]) => screen.get(id)?.visible)
      .sort(([a, la], [b, lb]) => (b === selectedId) - (a === selectedId)
        || (PRIORITY[la.kind] ?? 1) - (PRIORITY[lb.kind] ?? 1));
    const shown = new Set();
    for (const [id, label] of order) {
      const s = screen.get(id);
      // A moon huddled against its planet on screen gets no label until one zooms in.
      if (id !== selectedId && s.parentGapPx < 18) continue;
      if (!label.width) label.width = Math.max(label.element.offsetWidth, 20);
      const box = { x0: s.x - label.width / 2, x1: s.x + label.width / 2, y0: s.y + s.radiusPx + 3, y1: s.y + s.radiusPx + 19 };
      if (id !== selectedId && placed.some((b) => box.x0 < b.x1 && box.x1 > b.x0 && box.y0 < b.y1 && box.y1 > b.y0)) continue;
      placed.push(box);
      shown.add(id);
      label.element.style.transform = `translate(${box.x0.toFixed(1)}px, ${box.y0.toFixed(1)}px)`;
    }
    for (const [id, label] of this.labels) {
      const show = this.visible && shown.has(id);
      if (show !== label.shown) {
        label.element.style.display = show ? '' : 'none';
        label.shown = show;
        if (show) label.width = 0;
      }
      label.element.classList.toggle('selected', id === selectedId);
    }
  }
}
