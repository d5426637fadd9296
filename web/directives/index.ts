import type { App } from 'vue';
import { perm, permFragmentMixin } from './perm';
import { permission } from './permission';

export function installDirectives(app: App): void {
  app.directive('perm', perm);
  app.directive('permission', permission);
  app.mixin(permFragmentMixin);
}
