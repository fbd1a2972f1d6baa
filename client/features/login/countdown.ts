// The 60-second wait after asking for a verification code.
import { computed, onBeforeUnmount, ref } from 'vue';

export function useCountdown(seconds = 60) {
  const left = ref(0);
  let timer: ReturnType<typeof setInterval> | null = null;

  function stop() {
    if (timer) clearInterval(timer);
    timer = null;
  }

  function start() {
    stop();
    left.value = seconds;
    timer = setInterval(() => {
      left.value -= 1;
      if (left.value <= 0) {
        left.value = 0;
        stop();
      }
    }, 1000);
  }

  onBeforeUnmount(stop);

  const running = computed(() => left.value > 0);
  const label = computed(() => (running.value ? `获取验证码(${left.value})` : '获取验证码'));
  return { left, running, label, start };
}
