// The entries of a bubble's right-click menu.
import { canRecall, isCallRecord, isMe } from '@/core/view/message-view';
import type { ViewMessage } from '@/core/view/types';
import { Format } from '@/core/protocol/codes';

export type MenuAction = 'copy' | 'delete' | 'forward' | 'quote' | 'recall' | 'collect';

export const MENU_LABELS: Record<MenuAction, string> = {
  copy: '复制',
  delete: '删除',
  forward: '转发',
  quote: '引用',
  recall: '撤回',
  collect: '收藏',
};

const NOT_COLLECTED = new Set([18, 14, 15, 2]);

export function menuActions(m: ViewMessage, userId: number, now = Date.now()): MenuAction[] {
  if (m.type === 'system') return [];
  const call = isCallRecord(m);
  const format = Number(m.format) || Format.Text;
  const out: MenuAction[] = [];
  if (format === Format.Text && !call) out.push('copy');
  out.push('delete', 'forward');
  // A message still sending has only its provisional id, which the peer could not resolve.
  if (!m.fail && !call && !(isMe(m, userId) && m.loading)) out.push('quote');
  if (canRecall(m, userId, now)) out.push('recall');
  if (!NOT_COLLECTED.has(format) && !call) out.push('collect');
  return out;
}
