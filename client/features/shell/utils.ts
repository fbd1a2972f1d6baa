// The client's utility object, provided to the views under "utils". Members that later features own start as
// harmless defaults and are replaced when those features install themselves.
import { checkTel } from '@/features/login/checks';
import { store } from '@/store';
import { lookupOffline } from '@/features/rest/api/message';
import type { InboundRecord } from '@/core/protocol/inbound-record';
import { copyAndTell } from './copy-text';

export type { InboundRecord };

export const utils = {
  checkTel,
  /**
   * Fetches the messages kept for this user while offline and hands them to `filterMessage`. Nothing is
   * acknowledged here: the server keeps the list until the dispatcher has stored it and says so.
   */
  async getOfflines(): Promise<void> {
    // Callers do not wait for this; a server that cannot be reached leaves the list for the next fetch.
    const answer = await lookupOffline().catch((e) => void console.warn('离线消息获取失败', e));
    if (answer && answer.code === 200 && Array.isArray(answer.data) && answer.data.length) {
      await utils.filterMessage(answer.data as InboundRecord[]);
    }
  },
  /** Processes the offline list in order; the dispatcher installs the real one. */
  filterMessage: async (records: InboundRecord[]): Promise<void> => void records,
  /** The inbound dispatcher for everything but the login-ending notices. */
  handleInbound: (record: InboundRecord): unknown => record,
  /** Rebuilds the conversation list from the local store. */
  updateReply: async (): Promise<void> => {},
  isMe: (uid: unknown) => store.state.user.user != null && String(store.state.user.user.id) === String(uid),
  /** Copies to the system clipboard and says "复制成功" (or that it failed); never fails. */
  copyVal: (text: string): Promise<boolean> => copyAndTell(text),
};

export type Utils = typeof utils;
