// The picture preview of a conversation: every picture shown in it, oldest first, as full pictures, so a click
// on one opens the viewer there and the others are a swipe away. The chat view provides the list.
import { computed, inject, provide, type ComputedRef, type InjectionKey, type Ref } from 'vue';
import type { Row } from '@/core/db';
import { chatMediaUrl } from '@/core/view/media-address';
import { parseJsonObject, textField } from '@/core/view/types';
import { Format } from '@/core/protocol/codes';

interface PreviewPicture {
  id: number;
  url: string;
}

const KEY: InjectionKey<ComputedRef<PreviewPicture[]>> = Symbol('chatPictures');

/** The full picture of a picture message: the server copy, else (not uploaded yet) the local thumbnail. */
function fullPictureOf(m: Row): string {
  const content = parseJsonObject(m.content);
  return chatMediaUrl(textField(content, 'image')) || chatMediaUrl(textField(content, 'thumb')) || String(m.Chatappendixscontent ?? '');
}

export function provideChatPictures(messages: Ref<Row[]>) {
  provide(
    KEY,
    computed(() =>
      messages.value
        .filter((m) => Number(m.format) === Format.Picture)
        .map((m) => ({ id: Number(m.id), url: fullPictureOf(m) }))
        .filter((p) => p.url),
    ),
  );
}

/** The list to show and where this message is in it (a message outside the list shows alone). */
export function useChatPictures(id: () => number, own: () => string) {
  const all = inject(KEY, null);
  return computed(() => {
    const list = all?.value ?? [];
    const at = list.findIndex((p) => p.id === id());
    return at >= 0 ? { urls: list.map((p) => p.url), index: at } : { urls: [own()], index: 0 };
  });
}
