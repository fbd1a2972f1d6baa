// The pipeline's message store over the local database (Messages table); the window adds the landing path.
import { MessageService } from '@/core/db/services';
import type { MessageStore, OutgoingRow } from './types';

export const messageStore: Omit<MessageStore, 'landMessage'> = {
  async updateMessageId(serverId, rowId, time, read = {}) {
    await MessageService.editData(rowId, { messageId: serverId, loading: 0, fail: 0, timestamp: time, createtime: time, ...read });
  },
  async updateMessageState(rowId, loading, fail) {
    await MessageService.editData(rowId, { loading, fail });
  },
  async updateRecall(rowId, values) {
    await MessageService.editData(rowId, values);
  },
  async deleteMessage(rowId) {
    await MessageService.delDataById(rowId);
  },
  async getRow(rowId) {
    const rows = await MessageService.getTable({ id: Number(rowId) });
    return (rows[0] as OutgoingRow | undefined) ?? null;
  },
};
