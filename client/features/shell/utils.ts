// The client's utility object, provided to the views under "utils". It has no replaceable members: the
// messaging functions (`updateReply`, `getOfflines`) are the app's (`app/messaging.ts`).
import { checkTel } from '@/features/login/checks';
import { store } from '@/store';
import { copyAndTell } from './copy-text';

export const utils = {
  checkTel,
  isMe: (uid: unknown) => store.state.user.user != null && String(store.state.user.user.id) === String(uid),
  /** Copies to the system clipboard and says "复制成功" (or that it failed); never fails. */
  copyVal: (text: string): Promise<boolean> => copyAndTell(text),
};
