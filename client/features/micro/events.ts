// What service-account records of the push stream do: 200 is the account's message, kept only while the user
// follows the account; 202 to 204 mean the account changed, so its profile and menus are loaded again.
import type { InboundRecord } from '@/core/dispatch/message-row';
import type { EventHandler } from '@/core/dispatch/dispatcher';
import { toAccount, type Account } from './officials';
import { Action } from '@/core/protocol/codes';
import type { Emit } from '@/core/bus-events';

export interface MicroEventDeps {
  isFollowed: (id: number) => Promise<boolean>;
  /** Stores the record as a message of the account's conversation (`handleMessage`). */
  storeMessage: (record: InboundRecord) => Promise<void>;
  getDetail: (id: number) => Promise<{ code?: number; data?: unknown } | undefined>;
  editMicro: (id: number, fields: Partial<Account>) => Promise<void>;
  emit: Emit;
}

export function microEventHandlers(deps: MicroEventDeps): Record<string, EventHandler> {
  const message: EventHandler = async (r) => {
    const id = Number(r.sender);
    if (!(await deps.isFollowed(id))) return;
    await deps.storeMessage(r);
  };
  const changed: EventHandler = async (r) => {
    const id = Number(r.sender);
    const answer = await deps.getDetail(id);
    const account = answer?.code === 200 ? toAccount(answer.data) : null;
    if (!account || account.id !== id || !(await deps.isFollowed(id))) return;
    const { webhook, description, greet, name, website, menuList } = account;
    await deps.editMicro(id, { webhook, description, greet, account: account.account, name, website, menuList });
    deps.emit('updateReply', { chatid: id });
  };
  return {
    [Action.ServiceAccountMessage]: message,
    [Action.ServiceAccountProfileChanged]: changed,
    [Action.ServiceAccountMenusChanged]: changed,
    [Action.ServiceAccountWebhookChanged]: changed,
  };
}
