// Outside the host a page has no tray and no host notifier: a message for a page the user is not looking at
// becomes the browser's own notification, and its click brings the page forward and opens the conversation.
// One per conversation: a newer notification with the same tag takes the place of the older one.
import type { ConversationSummary } from './summary';

export interface PageNotificationDeps {
  Notification?: typeof Notification;
  /** Brings the page forward. */
  focus: () => void;
  open: (tag: string) => unknown;
}

/** The page is on screen and has the keyboard: nothing to tell through the desktop. */
export function pageInFront(doc: Pick<Document, 'visibilityState' | 'hasFocus'> = document): boolean {
  return doc.visibilityState === 'visible' && doc.hasFocus();
}

/** Shows it when the page may; answers whether it did. Only a permission already granted is used. */
export function showPageNotification(summary: ConversationSummary, deps: PageNotificationDeps): boolean {
  const Page = deps.Notification;
  if (!Page || Page.permission !== 'granted') return false;
  const note = new Page(summary.title, { body: summary.body, ...(summary.tag ? { tag: summary.tag } : {}) });
  const tag = summary.tag;
  note.onclick = (event) => {
    event.preventDefault();
    deps.focus();
    note.close();
    if (tag) void deps.open(tag);
  };
  return true;
}
