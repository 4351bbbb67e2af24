// Placeholder member-space module until the member space lands.
export function mountVip(container: HTMLElement): void {
  container.innerHTML =
    '<div class="empty-state"><h3>Signaux &amp; analyses</h3><p>Cette vue n’est pas encore disponible dans cette version.</p></div>';
}
export function destroyVip(): void {}
export function showVipTab(_tab: string): void {}
