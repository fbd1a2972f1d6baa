// Which file a paste or a drop offers for sending, and why a drop is refused.

export const DROP_MANY_TEXT = '暂时支持拖拽一张图片';
export const DROP_FOLDER_TEXT = '目前不支持文件夹拖拽功能';

/** The first pasted file, or the second when the first is empty (some sources put an empty entry first). */
export function pastedFile(files: ArrayLike<File>): File | null {
  const first = files[0];
  if (first && first.size > 0) return first;
  return files[1] ?? first ?? null;
}

interface DroppedItem {
  file: File | null;
  isDirectory: boolean;
}

/** The dropped file, or the text that refuses the drop. */
export function droppedFile(items: DroppedItem[]): { file: File } | { refusal: string } | null {
  if (!items.length) return null;
  if (items.length > 1) return { refusal: DROP_MANY_TEXT };
  const [item] = items;
  if (item.isDirectory || !item.file) return { refusal: DROP_FOLDER_TEXT };
  return { file: item.file };
}

/**
 * A drop of several items: the files among them, in the order dropped, and the refusal of any folder (which is
 * left out while the files go).
 */
export function droppedFiles(items: DroppedItem[]): { files: File[]; refusal: string | null } {
  const files = items.filter((i) => !i.isDirectory && i.file).map((i) => i.file as File);
  return { files, refusal: files.length < items.length ? DROP_FOLDER_TEXT : null };
}

/** Reads a drop's entries the way `droppedFile` wants them. */
export function dropItems(data: DataTransfer | null): DroppedItem[] {
  if (!data) return [];
  const items = [...data.items].filter((i) => i.kind === 'file');
  return items.map((i) => ({
    file: i.getAsFile(),
    isDirectory: Boolean((i as DataTransferItem & { webkitGetAsEntry?: () => { isDirectory: boolean } | null }).webkitGetAsEntry?.()?.isDirectory),
  }));
}

/** The confirm view's size line: kilobytes, rounded up. */
export const sizeInKb = (bytes: number) => `${Math.ceil(Math.max(0, bytes) / 1024)}KB`;
