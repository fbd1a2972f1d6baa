// Talking to a service account: the user's text is kept in the conversation, then goes to the account's web hook,
// whose answer comes back as the account's message. Menu items send a code, open a page or show a canned text.
// The store and the network are passed in, so the rules are tested without either.
import type { MenuItem } from './menu-tree';
import { Format } from '@/core/protocol/codes';

export const NO_HOOK_TEXT = '请先配置服务号服务';

export interface HookAnswer {
  code?: number;
  data?: unknown;
}

export interface AccountMessage {
  content: string;
  format: number;
}

export interface ConversationPorts {
  /** Stores and shows a message of the user to the account. */
  storeOwn: (content: string, format: number) => Promise<void>;
  /** Stores and shows a message of the account to the user. */
  storeAccount: (message: AccountMessage) => Promise<void>;
  post: (webhook: string, body: Record<string, unknown>) => Promise<HookAnswer>;
  openPage: (url: string, title: string) => void;
  error: (text: string) => void;
}

export interface AccountState {
  id: number;
  name: string;
  webhook: string;
  userId: number;
  /** The conversation entry is marked removed: the account is no longer there to answer. */
  removed: boolean;
}

/** The text of a composed message without tags, "&nbsp;" and white space; empty means nothing to send. */
export function visibleText(html: string): string {
  return String(html ?? '')
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;/g, '')
    .trim();
}

/** The account's answer as its message: a text answer's `content`, a menu answer whole; null when unusable. */
function answerMessage(answer: HookAnswer | null | undefined, action: 'text' | 'menu'): AccountMessage | null {
  if (!answer || answer.code !== 200 || !answer.data || typeof answer.data !== 'object') return null;
  const data = answer.data as Record<string, unknown>;
  const format = Number(data.format) || Format.Text;
  if (action === 'menu') return { content: JSON.stringify(data), format };
  if (typeof data.content !== 'string') return null;
  return { content: data.content, format };
}

async function askAccount(ports: ConversationPorts, account: AccountState, body: Record<string, unknown>, action: 'text' | 'menu') {
  if (account.removed) return;
  if (!account.webhook) return ports.error(NO_HOOK_TEXT);
  // A failed or refused request leaves the user's message without an answer.
  const answer = await ports.post(account.webhook, body).catch(() => null);
  const message = answerMessage(answer, action);
  if (message) await ports.storeAccount(message);
}

/** Sends the user's text; the menu bar being shown makes it a "menu" action. False when there was nothing to send. */
export async function sendToAccount(
  ports: ConversationPorts,
  account: AccountState,
  text: string,
  action: 'text' | 'menu' = 'text',
): Promise<boolean> {
  const content = visibleText(text);
  if (!content) return false;
  await ports.storeOwn(content, 0);
  await askAccount(ports, account, { content, format: Format.Text, title: '{}', action }, action);
  return true;
}

export async function runMenuItem(ports: ConversationPorts, account: AccountState, item: MenuItem): Promise<void> {
  if (item.type === 1) {
    await askAccount(ports, account, { content: item.code ?? '', action: 'menu', uid: account.userId }, 'menu');
  } else if (item.type === 2) {
    if (item.content) ports.openPage(item.content, account.name || '服务号');
  } else if (item.type === 3) {
    await ports.storeAccount({ content: item.content ?? '', format: Format.Text });
  }
}
