// Files dropped on the open chat. One file waits in the composer's confirm view; several go at once, each by its
// kind, with its own limit and error. A chat that takes no messages (the system channel, a muted group) takes
// no drop either.
import { ref } from 'vue';
import { ElMessage } from 'element-plus';
import 'element-plus/es/components/message/style/css';
import { dropItems, droppedFile, droppedFiles } from './paste-drop';

interface DropTargets {
  refused: () => boolean;
  sendAll: (files: File[]) => void;
  offer: (file: File) => void;
}

export function useFileDrop({ refused, sendAll, offer }: DropTargets) {
  const dragging = ref(false);

  function onDragOver(event: DragEvent) {
    if (refused() || !event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    dragging.value = true;
  }

  function onDrop(event: DragEvent) {
    if (!dragging.value) return;
    event.preventDefault();
    dragging.value = false;
    const items = dropItems(event.dataTransfer);
    if (items.length > 1) {
      const { files, refusal } = droppedFiles(items);
      if (refusal) ElMessage.error(refusal);
      if (files.length) sendAll(files);
      return;
    }
    const dropped = droppedFile(items);
    if (!dropped) return;
    if ('refusal' in dropped) ElMessage.error(dropped.refusal);
    else offer(dropped.file);
  }

  return { dragging, onDragOver, onDrop };
}
