// The menu bar's "朋友圈" marks: the number of unseen comments and likes on the user's things, and a dot for
// unseen posts and talk of friends. Shared by the menu bar and the moments page of this window.
import { reactive } from 'vue';
import { momentCounts } from '@/core/moments';

export const momentBadge = reactive({ number: 0, dot: false });

export async function recountMoments(): Promise<void> {
  try {
    const counts = await momentCounts();
    momentBadge.number = counts.number;
    momentBadge.dot = counts.dot;
  } catch (error) {
    console.warn('朋友圈提醒统计失败', error);
  }
}
