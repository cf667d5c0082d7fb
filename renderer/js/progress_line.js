// A small line in the view while a system builds: "Building Solar System: 120 of 2000 objects".
// It fades in only after a moment (style.css), so quick builds never flash it. Text from a
// system file enters as textContent.

export class ProgressLine {
  constructor(container) {
    this.element = document.createElement('div');
    this.element.className = 'progress-line';
    this.element.hidden = true;
    container.append(this.element);
  }

  show(name, step) {
    const text = `Building ${name || 'the system'}: ${step}`;
    if (this.element.textContent !== text) this.element.textContent = text;
    this.element.hidden = false;
  }

  hide() {
    this.element.hidden = true;
  }
}
