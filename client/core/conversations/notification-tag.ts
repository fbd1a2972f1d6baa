// The tag of a new-message notification: the conversation a click on it opens, "chat:10002", "group:1" or
// "official:7". The tag comes back from outside (the host hands it over when the desktop says the notification
// was clicked), so it is read strictly: anything else names no conversation.
import { chatType } from './reply-rules';

export type TaggedKind = 'chat' | 'group' | 'official';

export interface TaggedConversation {
  kind: TaggedKind;
  id: number;
}

const TAG = /^(chat|group|official):([1-9][0-9]{0,15})$/;

/** The tag of the conversation a message of `action` from `sender` belongs to; null for the system channel. */
export function conversationTag(action: string | number, sender: string | number): string | null {
  const kind = chatType(action);
  const id = Number(sender);
  if (kind === 'system' || !Number.isSafeInteger(id) || id <= 0) return null;
  return `${kind}:${id}`;
}

export function readConversationTag(tag: unknown): TaggedConversation | null {
  if (typeof tag !== 'string') return null;
  const match = TAG.exec(tag);
  if (!match) return null;
  const id = Number(match[2]);
  return Number.isSafeInteger(id) ? { kind: match[1] as TaggedKind, id } : null;
}

/** The path of the chat page that shows the conversation. */
export function taggedPath({ kind, id }: TaggedConversation): string {
  if (kind === 'official') return `/micro/chat?id=${id}&action=200`;
  return `/chat/group-chat?id=${id}&action=${kind === 'group' ? 3 : 0}`;
}
