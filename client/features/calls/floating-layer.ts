// A call window floating over the main window: centred at full size, or shrunk to a strip at the bottom right,
// and dragged by its title bar. Shared by the one-to-one and the group call boxes.
import { computed, reactive, ref } from 'vue';

interface Size {
  width: number;
  height: number;
}

const MARGIN = 12;

export function useFloatingLayer(full: Size, strip: Size) {
  const shrunk = ref(false);
  const position = reactive({ left: 0, top: 0 });
  const size = () => (shrunk.value ? strip : full);

  const layerStyle = computed(() => ({
    left: `${position.left}px`,
    top: `${position.top}px`,
    width: `${size().width}px`,
    height: `${size().height}px`,
  }));

  function place(): void {
    const { width, height } = size();
    position.left = shrunk.value ? window.innerWidth - width - MARGIN : Math.max(0, (window.innerWidth - width) / 2);
    position.top = shrunk.value ? window.innerHeight - height - MARGIN : Math.max(0, (window.innerHeight - height) / 2);
  }

  /** Back to full size in the middle, as a new call starts. */
  function reset(): void {
    shrunk.value = false;
    place();
  }

  function toggleShrink(): void {
    shrunk.value = !shrunk.value;
    place();
  }

  function startDrag(down: MouseEvent): void {
    const from = { x: down.clientX - position.left, y: down.clientY - position.top };
    const move = (e: MouseEvent) => Object.assign(position, { left: e.clientX - from.x, top: e.clientY - from.y });
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  }

  return { shrunk, layerStyle, reset, toggleShrink, startDrag };
}
